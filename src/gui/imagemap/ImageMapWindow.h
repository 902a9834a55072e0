// The "Image Map" window of a byte-map editor: the grid of its image and its
// legend, kept up to date with the editor's entries, with auto-map and the
// exports. "Auto map" with no data byte left to map says so.
//
// "Export PLC tags…" writes the tags of both images (core/exchange/TagExport)
// from the project's saved documents, as the command line does: entries the
// editor has not saved yet are not in them, and the message after the export
// says so. "Export PLC code…" does the same with the signal structures and
// their routines (core/plc).
//
// The window reads and changes the editor only through ImageMapSource; the
// map, the auto-map, the picture and the table all come from core. Exports go
// through the save-file chooser seam and are written atomically.
//
// An export from the saved documents first offers to save the entries the
// editor holds unsaved (saveEntriesFirst()), before any file is written.
#pragma once

#include "core/exchange/TagExport.h"
#include "gui/base/ImageMapLink.h"
#include "gui/base/ImageMapSource.h"
#include "gui/imagemap/TagExportDialog.h"

#include <QDialog>
#include <QPointer>
#include <string>

class QCheckBox;
class QPushButton;
class QScrollArea;

namespace velmira::gui {

class ImageMapView;

class ImageMapWindow : public LinkedImageMap
{
    Q_OBJECT

public:
    ImageMapWindow(ImageMapSource& source, QWidget* parent);

    // Rebuilds the map from the editor's current entries (while shown).
    void refresh() override;
    // Applies the auto-map to the editor's entries, or shows its refusal, or
    // says that every data byte in use has its image byte already. With
    // "Align" ticked, each frame lands in one run with its signals aligned (as
    // map --auto --align), and what could not be placed or aligned is shown.
    void autoMapEntries();
    // Ask for a file and write the picture (PNG, or SVG by the name's suffix) or the table (CSV).
    void exportPicture();
    void exportTable();
    // Ask for a file and write the signal table of the saved documents (CSV), as `velmira-cli signals --csv`.
    void exportSignals();
    // "Export PLC tags…": asks format and module name (window-modal, it does
    // not block), then writeTags().
    void exportTags();
    // Offers to save the editor's unsaved entries (a refused save stops the
    // export), builds the tags from the saved documents, asks for the file,
    // writes it atomically and tells the sizes for the PLC's module.
    void writeTags(TagFormat format, const std::string& module);
    // "Export PLC code…": asks for the file (its suffix picks the format:
    // .xml PLCopen, else L5X) and writes the structures, routines and
    // connection sheet of the saved documents, as velmira-cli export-plc does.
    void exportPlcCode();
    // The dialog of exportTags() while it is open, else nullptr.
    TagExportDialog* tagExportDialog() const { return m_tagDialog; }

    ImageMapView* view() const { return m_view; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Asks, when the editor holds unsaved entries, whether to save them first,
    // and saves them on Yes; false when that save was refused (the export stops).
    bool saveEntriesFirst();
    void selectCell(std::size_t index);
    QString suggestedPath(const QString& suffix) const;
    bool save(const QString& path, const std::string& bytes);

    ImageMapSource& m_source;
    ImageMapView* m_view = nullptr;
    QScrollArea* m_scroll = nullptr;
    QPushButton* m_exportSignals = nullptr;
    QPushButton* m_autoMap = nullptr;
    QCheckBox* m_align = nullptr;
    QPushButton* m_exportPicture = nullptr;
    QPushButton* m_exportTable = nullptr;
    QPushButton* m_exportTags = nullptr;
    QPushButton* m_exportPlc = nullptr;
    QPointer<TagExportDialog> m_tagDialog;
    QPushButton* m_close = nullptr;
};

} // namespace velmira::gui
