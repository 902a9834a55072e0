// The short guide F1 shows over the main window: the first project in five
// steps, in the words of the README. It also holds the tooltips of the main
// window's step buttons and labels, so the guide and the hints say the same.
#pragma once

#include <QDialog>
#include <QString>
#include <span>

namespace velmira::gui {

// The hint of one control of the main window, found by its objectName.
struct StepHint
{
    const char* objectName;
    const char* text;
};

// The hints of the five steps: each step label and each of its buttons.
std::span<const StepHint> stepHints();

// The guide as rich text: the five steps, one paragraph each.
QString firstProjectGuide();

// A small non-modal window showing the guide, with a Close button.
class GuideDialog : public QDialog
{
    Q_OBJECT
public:
    explicit GuideDialog(QWidget* parent);
};

} // namespace velmira::gui
