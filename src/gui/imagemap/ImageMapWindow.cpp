/*
 * Shows the image map of an ImageMapSource in a modeless window and offers auto mapping and
 * exports on it. The source owns the entries: refresh pulls its state into the view, while cell
 * clicks and auto mapping push selections and new entries back. Picture and table exports write
 * the map on screen; signals, tags and PLC code are built from the project folder, so the last two
 * first offer to save open entries. Chosen paths end in save, which reports a failed write.
 */
#include "gui/imagemap/ImageMapWindow.h"

#include "core/base/OutputFile.h"
#include "core/exchange/SignalAutoMap.h"
#include "core/plc/PlcExport.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/imagemap/ImageMapView.h"
#include "gui/imagemap/TagExportDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

namespace velmira::gui {

ImageMapWindow::ImageMapWindow(ImageMapSource& source, QWidget* parent) : LinkedImageMap(parent), m_source(source)
{
    setObjectName(QStringLiteral("imageMapWindow"));
    setWindowTitle(QStringLiteral("Image Map"));
    applyWindowLook(this);
    setModal(false);

    m_view = new ImageMapView(this);
    m_scroll = new QScrollArea(this);
    m_scroll->setWidget(m_view);
    // The view sets its own fixed size from the layout; a resizable scroll area would try to fit
    // it to the viewport instead of scrolling.
    m_scroll->setWidgetResizable(false);
    m_scroll->setFrameShape(QFrame::NoFrame);
    connect(m_view, &ImageMapView::cellClicked, this, &ImageMapWindow::selectCell);

    m_autoMap = new QPushButton(QStringLiteral("Auto map"), this);
    m_autoMap->setObjectName(QStringLiteral("autoMapButton"));
    m_align = new QCheckBox(QStringLiteral("Align"), this);
    m_align->setObjectName(QStringLiteral("alignCheck"));
    m_align->setToolTip(QStringLiteral("Auto map each frame in one run, its 16-bit signals on even and its 32- and "
                                       "64-bit signals on 4-byte image bytes"));
    m_exportPicture = new QPushButton(QStringLiteral("Export picture..."), this);
    m_exportPicture->setObjectName(QStringLiteral("exportPictureButton"));
    m_exportTable = new QPushButton(QStringLiteral("Export table..."), this);
    m_exportTable->setObjectName(QStringLiteral("exportTableButton"));
    m_exportSignals = new QPushButton(QStringLiteral("Export signals..."), this);
    m_exportSignals->setObjectName(QStringLiteral("exportSignalsButton"));
    m_exportTags = new QPushButton(QStringLiteral("Export PLC tags…"), this);
    m_exportTags->setObjectName(QStringLiteral("exportTagsButton"));
    m_exportPlc = new QPushButton(QStringLiteral("Export PLC code…"), this);
    m_exportPlc->setObjectName(QStringLiteral("exportPlcButton"));
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_autoMap);
    buttons->addWidget(m_align);
    buttons->addWidget(m_exportPicture);
    buttons->addWidget(m_exportTable);
    buttons->addWidget(m_exportSignals);
    buttons->addWidget(m_exportTags);
    buttons->addWidget(m_exportPlc);
    buttons->addStretch();
    buttons->addWidget(m_close);

    auto* window = new QVBoxLayout(this);
    window->addWidget(m_scroll, 1);
    window->addLayout(buttons);

    connect(m_autoMap, &QPushButton::clicked, this, &ImageMapWindow::autoMapEntries);
    connect(m_exportPicture, &QPushButton::clicked, this, &ImageMapWindow::exportPicture);
    connect(m_exportTable, &QPushButton::clicked, this, &ImageMapWindow::exportTable);
    connect(m_exportSignals, &QPushButton::clicked, this, &ImageMapWindow::exportSignals);
    connect(m_exportTags, &QPushButton::clicked, this, &ImageMapWindow::exportTags);
    connect(m_exportPlc, &QPushButton::clicked, this, &ImageMapWindow::exportPlcCode);
    connect(m_close, &QPushButton::clicked, this, &ImageMapWindow::close);

    // Wide enough for the sixteen cells of a line and a vertical scroll bar.
    const int pictureWidth = 2 * PictureMargin + LineLabelWidth + PictureColumns * CellWidth;
    // Uses the scroll bar's size hint because the bar has no laid-out width yet, and counts the
    // left margin twice to stand for both sides.
    resize(pictureWidth + m_scroll->verticalScrollBar()->sizeHint().width() + 2 * window->contentsMargins().left() + 4,
           560);
}

void ImageMapWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimized window is
    // restored; only a showing by the program rebuilds the map.
    if (!event->spontaneous())
        refresh();
}

void ImageMapWindow::refresh()
{
    // A hidden window skips the work and loses nothing, since its next showing calls refresh
    // again.
    if (!isVisible())
        return;
    // The picture's legend names each frame with its signals, so the exports carry it too.
    m_view->setMap(buildImageMap(m_source.imageSide(), m_source.imageState()), m_source.frameSignals());
}

// For a byte shared by several frames, the first owner is the one selected. The index must belong
// to the map now shown; at() throws for one beyond it.
void ImageMapWindow::selectCell(std::size_t index)
{
    const ImageByte& byte = m_view->map().bytes.at(index);
    if (!byte.owners.empty())
        m_source.selectFrameByte(byte.owners.front().frame, byte.owners.front().frameByte);
}

// Fills in the frame bytes that have no image byte yet, by one of two routes. The aligned one
// hands over its result and then shows its notes, so notes do not stop it; the plain one can fail,
// and then the source's entries are left as they were.
void ImageMapWindow::autoMapEntries()
{
    // Typed text has to reach the state before it is read below, or the mapping would work from
    // outdated entries. A refusal ends the command.
    if (!m_source.commitPendingEntries())
        return;
    const ByteMapState& state = m_source.imageState();
    if (unmappedFrameBytes(state.entries) == 0) {
        messageBoxes().showMessage(this, fromUtf8(nothingToMapText(m_source.imageSide())));
        return;
    }
    if (m_align->isChecked()) {
        // The alignment requests are read from the project folder at each run, for as many frames
        // as the state has entries.
        AlignedAutoMap aligned = autoMapAligned(
            m_source.imageSide(), state,
            readAlignmentRequests(m_source.projectFolder().toStdString(), m_source.imageSide(), state.entries.size()));
        // The state reference points into the source, so nothing below this call reads it again.
        m_source.replaceEntries(std::move(aligned.entries));
        QStringList notes;
        for (const std::string& note : aligned.notes)
            notes << QString::fromStdString(note);
        if (!notes.isEmpty())
            messageBoxes().showMessage(this, notes.join(QLatin1Char('\n')));
        return;
    }
    auto mapped = autoMap(m_source.imageSide(), state.imageSize, state.entries, state.pollByte);
    if (!mapped) {
        messageBoxes().showError(this, QString::fromStdString(mapped.error().message()));
        return;
    }
    m_source.replaceEntries(std::move(mapped->entries));
}

// An image name of "input" and the suffix "png" give "input-image.png" in the source's export
// folder.
QString ImageMapWindow::suggestedPath(const QString& suffix) const
{
    const QString name = QString::fromUtf8(m_source.imageSide().imageName.data(),
                                           static_cast<qsizetype>(m_source.imageSide().imageName.size()));
    return QDir(m_source.exportFolder()).filePath(name + QStringLiteral("-image.") + suffix);
}

// False means the write failed and the error was already shown, so callers just stop without
// another message.
bool ImageMapWindow::save(const QString& path, const std::string& bytes)
{
    if (auto saved = writeOutputFile(path.toStdString(), bytes); !saved) {
        messageBoxes().showError(this, QString::fromStdString(saved.error().message()));
        return false;
    }
    return true;
}

// The typed suffix picks the format, not the filter chosen in the dialog: "map.svg" is written as
// SVG, "map" becomes "map.png" and "map.jpg" becomes "map.jpg.png".
void ImageMapWindow::exportPicture()
{
    QString path =
        saveFileChooser().chooseSaveFile(this, QStringLiteral("Export picture"), suggestedPath(QStringLiteral("png")),
                                         QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("svg")) {
        // The renderer takes lists of maps, so a single map goes in as an array of one, with its
        // notes at the same position in the second array.
        const ImageMap* maps[] = {&m_view->map()};
        const FrameNotes notes[] = {m_view->frameNotes()};
        save(path, renderSvg(maps, notes));
        return;
    }
    if (suffix != QStringLiteral("png"))
        path += QStringLiteral(".png");
    const QByteArray png = m_view->png();
    // The length is given explicitly because PNG data contains zero bytes, which would otherwise
    // end the string early.
    save(path, std::string(png.constData(), static_cast<std::size_t>(png.size())));
}

void ImageMapWindow::exportTable()
{
    const QString path =
        saveFileChooser().chooseSaveFile(this, QStringLiteral("Export table"), suggestedPath(QStringLiteral("csv")),
                                         QStringLiteral("CSV table (*.csv)"));
    if (path.isEmpty())
        return;
    // This is the map last built by refresh, so the table matches the grid on screen, entries not
    // yet saved included.
    const ImageMap* maps[] = {&m_view->map()};
    save(path, renderCsv(maps));
}

void ImageMapWindow::exportSignals()
{
    const QString project = m_source.projectFolder();
    // Reads the signals before asking for a path, so an unreadable table is reported without a
    // pointless file dialog.
    auto signalTable = readFrameSignals(project.toStdString());
    if (!signalTable) {
        messageBoxes().showError(this, QString::fromStdString(signalTable.error().message()));
        return;
    }
    const QString path = saveFileChooser().chooseSaveFile(this, QStringLiteral("Export signals"),
                                                          QDir(project).filePath(QStringLiteral("signals.csv")),
                                                          QStringLiteral("CSV table (*.csv)"));
    if (!path.isEmpty())
        save(path, renderSignalCsv(*signalTable));
}

void ImageMapWindow::exportTags()
{
    // A dialog left open by an earlier click is replaced. One that was closed deletes itself, so
    // the member must be a pointer that turns null by then, or this would delete it twice.
    delete m_tagDialog;
    m_tagDialog = new TagExportDialog(this);
    m_tagDialog->setAttribute(Qt::WA_DeleteOnClose);
    // open() returns at once, so the writing hangs on accepted; cancelling the dialog writes
    // nothing.
    connect(m_tagDialog, &QDialog::accepted, this,
            [this, dialog = m_tagDialog.data()] { writeTags(dialog->format(), dialog->module()); });
    m_tagDialog->open();
}

// True means the export may go on: nothing was unsaved, the user declined to save, or saving
// worked. Just a failed save gives false and stops it. After a "no" the entries remain unsaved,
// which is why both callers ask hasUnsavedEntries again for their closing message.
bool ImageMapWindow::saveEntriesFirst()
{
    // Entries only on screen are saved before the export reads the documents, or left out knowingly.
    if (!m_source.hasUnsavedEntries())
        return true;
    if (!messageBoxes().askQuestion(this, QStringLiteral("The byte map holds entries not yet saved with OK, and the "
                                                         "export is made from the saved documents.\n\nSave the "
                                                         "entries first?")))
        return true;
    return m_source.saveEntries();
}

// Builds and renders the complete text before the file dialog opens, so an error in the project or
// the chosen format shows up before a path is asked for and no file is touched.
void ImageMapWindow::writeTags(TagFormat format, const std::string& module)
{
    if (!saveEntriesFirst())
        return;
    const QString project = m_source.projectFolder();
    auto tags = buildProjectTags(project.toStdString());
    if (!tags) {
        messageBoxes().showError(this, QString::fromStdString(tags.error().message()));
        return;
    }
    TagExportOptions options;
    options.module = module;
    options.timestamp = tagExportTimestamp();
    auto text = renderTags(*tags, format, options);
    if (!text) {
        messageBoxes().showError(this, QString::fromStdString(text.error().message()));
        return;
    }
    const TagFormatInfo& file = tagFormatInfo(format);
    // A project named "Press" and a format suffix of "csv" would suggest "Press-tags.csv" in the
    // project folder.
    const QString start = QDir(project).filePath(QString::fromStdString(tags->projectName) + QStringLiteral("-tags.") +
                                                 fromUtf8(file.suffix));
    const QString path =
        saveFileChooser().chooseSaveFile(this, QStringLiteral("Export PLC tags"), start, fromUtf8(file.fileFilter));
    if (path.isEmpty() || !save(path, *text))
        return;

    // The empty strings in the list become blank lines when it is joined for the message box.
    QStringList lines{QStringLiteral("PLC tags written to %1.").arg(QDir::toNativeSeparators(path)), QString(),
                      QStringLiteral("Enter in the PLC's generic EtherNet/IP module:"),
                      QString::fromStdString(moduleSizesText(*tags, module))};
    for (const std::string& warning : tags->warnings)
        lines << QStringLiteral("warning: ") + QString::fromStdString(warning);
    if (m_source.hasUnsavedEntries())
        lines << QString()
              << QStringLiteral("The tags follow the saved documents; entries not yet saved with OK are not in them.");
    messageBoxes().showMessage(this, lines.join(QLatin1Char('\n')));
}

// Unlike the tag export, this asks for the path first, since the suffix chosen there decides which
// format is built. A failed build therefore comes after the file dialog, but still before anything
// is written.
void ImageMapWindow::exportPlcCode()
{
    if (!saveEntriesFirst())
        return;
    const QString project = m_source.projectFolder();
    QString filters;
    // Joins the filters the way Qt file dialogs expect: "A (*.a)" and "B (*.b)" become "A (*.a);;B
    // (*.b)", with no separator before the first.
    for (const PlcFormatInfo& info : PlcFormats)
        filters += (filters.isEmpty() ? QString() : QStringLiteral(";;")) + fromUtf8(info.fileFilter);
    const QString start = QDir(project).filePath(QDir(project).dirName() + QStringLiteral("-plc.") +
                                                 fromUtf8(plcFormatInfo(PlcFormat::L5x).suffix));
    const QString path = saveFileChooser().chooseSaveFile(this, QStringLiteral("Export PLC code"), start, filters);
    if (path.isEmpty())
        return;
    // Compared without regard to case. Any other suffix, or none, falls back to L5x, and the path
    // is used as it was entered.
    const PlcFormat format =
        QFileInfo(path).suffix().toLower() == fromUtf8(plcFormatInfo(PlcFormat::PlcOpen).suffix).toLower()
            ? PlcFormat::PlcOpen
            : PlcFormat::L5x;
    // No dialog asks for a module name here, so the default one is used.
    auto exported = buildPlcExport(project.toStdString(), format, std::string(DefaultModuleName));
    if (!exported) {
        messageBoxes().showError(this, QString::fromStdString(exported.error().message()));
        return;
    }
    if (!save(path, renderPlcExport(*exported, format, tagExportTimestamp())))
        return;

    QStringList lines{QStringLiteral("PLC code written to %1.").arg(QDir::toNativeSeparators(path)), QString()};
    for (const std::string& line : connectionSheetLines(exported->sheet))
        lines << QString::fromStdString(line);
    for (const std::string& warning : exported->code.warnings)
        lines << QStringLiteral("warning: ") + QString::fromStdString(warning);
    // Reached with unsaved entries when the user declined to save them at the start; the note says
    // what the written code leaves out.
    if (m_source.hasUnsavedEntries())
        lines << QString()
              << QStringLiteral("The code follows the saved documents; entries not yet saved with OK are not in it.");
    messageBoxes().showMessage(this, lines.join(QLatin1Char('\n')));
}

} // namespace velmira::gui
