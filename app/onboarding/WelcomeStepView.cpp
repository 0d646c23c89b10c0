/*
 * Builds the opening page as one centred column of logo, headings and a line about the setup, then
 * wraps it in the step frame. The artwork comes from compiled-in resources, which have to be
 * registered before the logo widget is created, because its renderer loads the file on
 * construction. Spacings are taken from the default theme once, while the page is built.
 */
#include "app/onboarding/WelcomeStepView.h"

#include "app/onboarding/OnboardingStepWrapper.h"

#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/Stack.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Theme/Theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVBoxLayout>

// Kept outside any namespace, because Q_INIT_RESOURCE declares an external function that must
// resolve at global scope.
static void initOnboardingResources()
{
    // Resources of a static library are linked only when named.
    Q_INIT_RESOURCE(onboarding);
}

namespace {

// The app's logo, drawn from its vector artwork inside a rounded square.
class Logo : public QWidget
{
public:
    // Loaded once here and kept; each paint then renders the vector data at the size needed.
    Logo() : renderer(QStringLiteral(":/onboarding/Logo.svg"))
    {
        setFixedSize(WelcomeStepView::logoSize, WelcomeStepView::logoSize);
        setAccessibleName(QStringLiteral("Tavrin"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(
            QRectF(rect()), WelcomeStepView::logoCornerRadius, WelcomeStepView::logoCornerRadius);
        // The artwork fills the whole square, so the rounded corners come from this clip, which
        // must be set before rendering.
        painter.setClipPath(clip);
        renderer.render(&painter, QRectF(rect()));
    }

private:
    QSvgRenderer renderer;
};

} // namespace

WelcomeStepView::WelcomeStepView(std::function<void()> onContinue, QWidget *parent)
    : QWidget(parent)
{
    // Has to come before new Logo below; otherwise the resource path might not resolve and the
    // logo would stay blank.
    initOnboardingResources();
    const SpacingTokens &spacing = Theme::default_().spacing();
    auto *body = new QWidget;
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(HUI::stackGapValue(Theme::default_(), HUI::StackGap::spacious)));
    column->addSpacing(int(spacing.xxlarge));
    column->addWidget(new Logo, 0, Qt::AlignHCenter);
    auto *headings = new HUI::Stack;
    headings->gap(HUI::StackGap::condensed).align(HUI::StackAlign::center);
    auto *heading = new HUI::Heading(QStringLiteral("Welcome to Tavrin AI"));
    heading->variant(HUI::HeadingVariant::large);
    auto *tagline = new HUI::Text(QStringLiteral("Voice transcription made simple"));
    tagline->size(HUI::TextSize::large).variant(HUI::TextVariant::muted);
    headings->addWidget(heading).addWidget(tagline);
    column->addWidget(headings);
    auto *steps = new HUI::Text(QStringLiteral("Let's get you set up in 3 steps"));
    steps->size(HUI::TextSize::medium).variant(HUI::TextVariant::muted);
    // Comes on top of the column's own spacing, so this line stands further from the headings than
    // the normal gap.
    column->addSpacing(int(spacing.small));
    column->addWidget(steps, 0, Qt::AlignHCenter);
    column->addSpacing(int(spacing.xxlarge));

    // There is no page before this one, so the first flag is false and the back callback is left
    // empty.
    frame = new OnboardingStepWrapper(
        body, {false, true, QStringLiteral("Get Started"), {}, std::move(onContinue)});
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame);
}
