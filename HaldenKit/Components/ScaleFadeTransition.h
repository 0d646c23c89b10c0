#pragma once

#include <QObject>
#include <QPointer>

class QVariantAnimation;
class QWidget;

namespace HUI {

class ScaleFadeEffect;

// How a widget that scales up from its top edge and fades in is drawn at a point of its
// transition: 0 hidden … 1 at rest.
struct ScaleFadeFrame
{
    double scale = 1;
    double opacity = 1;

    static constexpr double startScale = 0.95;
    static ScaleFadeFrame at(double progress);
    bool operator==(const ScaleFadeFrame &) const = default;
};

// Shows and hides a widget with a scale from 0.95, anchored at its top edge, and a fade, in the
// platform's default animation; at once when motion is reduced. The widget stays live while it
// comes in (it can take the focus and input), ignores the pointer while it goes, and is plain
// again at rest. Tests step the animation with animation()->setCurrentTime.
class ScaleFadeTransition : public QObject
{
    Q_OBJECT
public:
    explicit ScaleFadeTransition(QWidget *target);
    ~ScaleFadeTransition() override;

    void show();
    void hide();
    // Where the transition is headed, not what is on screen yet.
    bool isShown() const { return shown; }
    // 0 hidden … 1 at rest, as drawn now.
    double progress() const { return current; }
    QVariantAnimation *animation() const { return runner; }

private:
    void run(double to);
    void apply(double value);

    QPointer<QWidget> target;
    QVariantAnimation *runner;
    QPointer<ScaleFadeEffect> effect;
    bool shown = false;
    double current = 0;
};

} // namespace HUI
