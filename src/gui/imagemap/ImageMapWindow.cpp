#include "gui/imagemap/ImageMapWindow.h"

#include "core/base/OutputFile.h"
#include "core/exchange/SignalAutoMap.h"
#include "gui/base/Look.h"
#include "gui/base/QtText.h"
#include "gui/base/Seams.h"
#include "gui/imagemap/ImageMapView.h"
#include "gui/imagemap/TagExportDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>
#include <algorithm>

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
    m_close = new QPushButton(QStringLiteral("Close"), this);
    m_close->setObjectName(QStringLiteral("closeButton"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_autoMap);
    buttons->addWidget(m_align);
    buttons->addWidget(m_exportPicture);
    buttons->addWidget(m_exportTable);
    buttons->addWidget(m_exportSignals);
    buttons->addWidget(m_exportTags);
    buttons->addStretch();
    buttons->addWidget(m_close);

    m_legend = new QLabel(this);
    m_legend->setObjectName(QStringLiteral("signalLegend"));
    m_legend->setTextFormat(Qt::RichText);
    m_legend->setWordWrap(true);

    auto* window = new QVBoxLayout(this);
    window->addWidget(m_scroll, 1);
    window->addWidget(m_legend);
    window->addLayout(buttons);

    connect(m_autoMap, &QPushButton::clicked, this, &ImageMapWindow::autoMapEntries);
    connect(m_exportPicture, &QPushButton::clicked, this, &ImageMapWindow::exportPicture);
    connect(m_exportTable, &QPushButton::clicked, this, &ImageMapWindow::exportTable);
    connect(m_exportSignals, &QPushButton::clicked, this, &ImageMapWindow::exportSignals);
    connect(m_exportTags, &QPushButton::clicked, this, &ImageMapWindow::exportTags);
    connect(m_close, &QPushButton::clicked, this, &ImageMapWindow::close);

    // Wide enough for the sixteen cells of a line and a vertical scroll bar.
    const int pictureWidth = 2 * PictureMargin + LineLabelWidth + PictureColumns * CellWidth;
    resize(pictureWidth + m_scroll->verticalScrollBar()->sizeHint().width() + 2 * window->contentsMargins().left() + 4,
           560);
}

void ImageMapWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous())
        refresh();
}

void ImageMapWindow::refresh()
{
    if (!isVisible())
        return;
    const ByteMapState& state = m_source.imageState();
    const std::vector<ByteSignals>& byteSignals = m_source.frameSignals();
    m_view->setMap(buildImageMap(m_source.imageSide(), state), byteSignals);
    // One line per frame that carries signals: its colour in the grid, its row and Cob-ID, its signals.
    QStringList lines;
    for (std::size_t k = 0; k < byteSignals.size() && k < state.lines.size(); ++k) {
        std::vector<std::string> names;
        for (const auto& onByte : byteSignals[k]) {
            for (const std::string& name : onByte) {
                if (std::find(names.begin(), names.end(), name) == names.end())
                    names.push_back(name);
            }
        }
        if (names.empty())
            continue;
        const Rgb colour = frameColour(k);
        lines << QStringLiteral("<span style=\"background-color: rgb(%1,%2,%3)\">&nbsp;&nbsp;&nbsp;&nbsp;</span> "
                                "row %4 COB ID %5: %6")
                     .arg(colour.r)
                     .arg(colour.g)
                     .arg(colour.b)
                     .arg(k + 1)
                     .arg(QString::fromStdString(state.lines[k]).toHtmlEscaped(),
                          QString::fromStdString(signalNamesText(names)).toHtmlEscaped());
    }
    m_legend->setText(lines.join(QStringLiteral("<br>")));
    m_legend->setVisible(!lines.isEmpty());
}

void ImageMapWindow::selectCell(std::size_t index)
{
    const ImageByte& byte = m_view->map().bytes.at(index);
    if (!byte.owners.empty())
        m_source.selectFrameByte(byte.owners.front().frame, byte.owners.front().frameByte);
}

void ImageMapWindow::autoMapEntries()
{
    if (!m_source.commitPendingEntries())
        return;
    const ByteMapState& state = m_source.imageState();
    if (m_align->isChecked()) {
        AlignedAutoMap aligned = autoMapAligned(
            m_source.imageSide(), state,
            readAlignmentRequests(m_source.projectFolder().toStdString(), m_source.imageSide(), state.entries.size()));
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

QString ImageMapWindow::suggestedPath(const QString& suffix) const
{
    const QString name = QString::fromUtf8(m_source.imageSide().imageName.data(),
                                           static_cast<qsizetype>(m_source.imageSide().imageName.size()));
    return QDir(m_source.exportFolder()).filePath(name + QStringLiteral("-image.") + suffix);
}

bool ImageMapWindow::save(const QString& path, const std::string& bytes)
{
    if (auto saved = writeOutputFile(path.toStdString(), bytes); !saved) {
        messageBoxes().showError(this, QString::fromStdString(saved.error().message()));
        return false;
    }
    return true;
}

void ImageMapWindow::exportPicture()
{
    QString path =
        saveFileChooser().chooseSaveFile(this, QStringLiteral("Export picture"), suggestedPath(QStringLiteral("png")),
                                         QStringLiteral("PNG image (*.png);;SVG image (*.svg)"));
    if (path.isEmpty())
        return;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QStringLiteral("svg")) {
        const ImageMap* maps[] = {&m_view->map()};
        save(path, renderSvg(maps));
        return;
    }
    if (suffix != QStringLiteral("png"))
        path += QStringLiteral(".png");
    const QByteArray png = m_view->png();
    save(path, std::string(png.constData(), static_cast<std::size_t>(png.size())));
}

void ImageMapWindow::exportTable()
{
    const QString path =
        saveFileChooser().chooseSaveFile(this, QStringLiteral("Export table"), suggestedPath(QStringLiteral("csv")),
                                         QStringLiteral("CSV table (*.csv)"));
    if (path.isEmpty())
        return;
    const ImageMap* maps[] = {&m_view->map()};
    save(path, renderCsv(maps));
}

void ImageMapWindow::exportSignals()
{
    const QString project = m_source.projectFolder();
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
    delete m_tagDialog;
    m_tagDialog = new TagExportDialog(this);
    m_tagDialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(m_tagDialog, &QDialog::accepted, this,
            [this, dialog = m_tagDialog.data()] { writeTags(dialog->format(), dialog->module()); });
    m_tagDialog->open();
}

void ImageMapWindow::writeTags(TagFormat format, const std::string& module)
{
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
    const QString start = QDir(project).filePath(QString::fromStdString(tags->projectName) + QStringLiteral("-tags.") +
                                                 fromUtf8(file.suffix));
    const QString path =
        saveFileChooser().chooseSaveFile(this, QStringLiteral("Export PLC tags"), start, fromUtf8(file.fileFilter));
    if (path.isEmpty() || !save(path, *text))
        return;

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

} // namespace velmira::gui
