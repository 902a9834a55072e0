// The "Image Map" window of a byte-map editor: the grid of its image, kept up
// to date with the editor's entries, with auto-map and the exports.
//
// The window reads and changes the editor only through ImageMapSource; the
// map, the auto-map, the picture and the table all come from core. Exports go
// through the save-file chooser seam and are written atomically.
#pragma once

#include "gui/imagemap/ImageMapSource.h"

#include <QDialog>

class QPushButton;
class QScrollArea;

namespace velmira::gui {

class ImageMapView;

class ImageMapWindow : public QDialog
{
    Q_OBJECT

public:
    ImageMapWindow(ImageMapSource& source, QWidget* parent);

    // Rebuilds the map from the editor's current entries (while shown).
    void refresh();
    // Applies the auto-map to the editor's entries, or shows its refusal.
    void autoMapEntries();
    // Ask for a file and write the picture (PNG, or SVG by the name's suffix) or the table (CSV).
    void exportPicture();
    void exportTable();

    ImageMapView* view() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void selectCell(std::size_t index);
    QString suggestedPath(const QString& suffix) const;
    void save(const QString& path, const std::string& bytes);

    ImageMapSource& m_source;
    ImageMapView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_autoMap = nullptr;
    QPushButton* m_exportPicture = nullptr;
    QPushButton* m_exportTable = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace velmira::gui
