/*
 * Prepares documents for tests: one helper writes a file after creating its folder, one reads a
 * file back whole, and one wraps the caller's tags around markup that XML forbids.
 */
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmira::test {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(content);
}

QList<BrokenDocument> notWellFormedDocuments(const QByteArray& open, const QByteArray& close)
{
    return {
        {"raw & in an attribute", open + "<row Cob_Id=\"1 & 2\" B1=\"0\"/>" + close},
        {"raw < in an attribute value", open + "<row Cob_Id=\"1<2\" B1=\"0\"/>" + close},
        {"undefined entity", open + "<row Cob_Id=\"&nbsp;\" B1=\"0\"/>" + close},
        {"second root element", open + close + open + close},
        {"text after the root element", open + close + "text"},
        {"&#0; inside a number", open + "<row Cob_Id=\"1&#0;junk\" B1=\"1&#0;junk\"/>" + close},
    };
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty bytes, just like an empty file, so a test that
    // needs the difference has to check existence itself.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace velmira::test
