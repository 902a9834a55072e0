// Fakes for the GUI seams and small helpers shared by the QtTest suites.
#pragma once

#include "gui/base/Seams.h"

#include <QList>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>

namespace velmira::test {

// Records every message box instead of showing it.
class RecordingMessageBoxes final : public gui::MessageBoxes
{
public:
    RecordingMessageBoxes() { gui::setMessageBoxes(this); }
    ~RecordingMessageBoxes() override { gui::setMessageBoxes(nullptr); }

    void showMessage(QWidget*, const QString& text) override
    {
        messages << text;
        if (onShown)
            onShown();
    }
    void showError(QWidget*, const QString& text) override
    {
        errors << text;
        if (onShown)
            onShown();
    }

    // Answers with the next of `answers`, or with `answer` once they are used up.
    bool askQuestion(QWidget*, const QString& text) override
    {
        questions << text;
        if (onShown)
            onShown();
        return answers.isEmpty() ? answer : answers.takeFirst();
    }

    QStringList messages;  // plain message boxes, in order
    QStringList errors;    // error message boxes, in order
    QStringList questions; // questions asked, in order
    QList<bool> answers;
    bool answer = true;
    std::function<void()> onShown;
};

// Answers the folder chooser with a prepared folder; an empty answer cancels.
class ScriptedFolderChooser final : public gui::FolderChooser
{
public:
    ScriptedFolderChooser() { gui::setFolderChooser(this); }
    ~ScriptedFolderChooser() override { gui::setFolderChooser(nullptr); }

    QString chooseFolder(QWidget*, const QString& title, const QString& startFolder) override
    {
        lastTitle = title;
        lastStart = startFolder;
        ++calls;
        return answer;
    }

    QString answer;
    QString lastTitle;
    QString lastStart;
    int calls = 0;
};

// Documents that are not well-formed XML in the ways a lenient reader once let
// through, each built from the opening and closing tags of a document's
// elements around one row. Every editor must refuse them, naming the file,
// line and column, and write nothing.
struct BrokenDocument
{
    const char* name;
    QByteArray bytes;
};
QList<BrokenDocument> notWellFormedDocuments(const QByteArray& open, const QByteArray& close);
inline const QString NotWellFormedAtLine1 = QStringLiteral("not a well-formed XML document: line 1, column ");

// Prepared answers of a file chooser, one per call; an empty answer cancels.
struct ScriptedFileAnswers
{
    QString next(const QString& title, const QString& start, const QString& filters)
    {
        lastTitle = title;
        lastStart = start;
        lastFilters = filters;
        ++calls;
        return answers.isEmpty() ? QString() : answers.takeFirst();
    }

    QStringList answers;
    QString lastTitle;
    QString lastStart;
    QString lastFilters;
    int calls = 0;
};

class ScriptedSaveFileChooser final : public gui::SaveFileChooser, public ScriptedFileAnswers
{
public:
    ScriptedSaveFileChooser() { gui::setSaveFileChooser(this); }
    ~ScriptedSaveFileChooser() override { gui::setSaveFileChooser(nullptr); }

    QString chooseSaveFile(QWidget*, const QString& title, const QString& startPath, const QString& filters) override
    {
        return next(title, startPath, filters);
    }
};

class ScriptedOpenFileChooser final : public gui::OpenFileChooser, public ScriptedFileAnswers
{
public:
    ScriptedOpenFileChooser() { gui::setOpenFileChooser(this); }
    ~ScriptedOpenFileChooser() override { gui::setOpenFileChooser(nullptr); }

    QString chooseOpenFile(QWidget*, const QString& title, const QString& startFolder, const QString& filters) override
    {
        return next(title, startFolder, filters);
    }
};

// Writes a file (creating its folder) for a test fixture.
void writeFile(const QString& path, const QByteArray& content);
QByteArray readFile(const QString& path);

} // namespace velmira::test
