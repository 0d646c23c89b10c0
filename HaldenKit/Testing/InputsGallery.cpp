/*
 * Fills one gallery page with input components, each set up in the state it is there to show. The
 * constructor runs the add methods in page order; each opens a section and hands its samples to
 * row(), one call per line of samples. named() stores a sample under the exact key that probe()
 * looks up, so a renamed key makes the old lookup return null. Most states come from the initial
 * binding or a setter, while the autocomplete and two of the recorders are driven into theirs by
 * calls on the live objects.
 */
#include "HaldenKit/Testing/InputsGallery.h"

#include "HaldenKit/Components/Autocomplete.h"
#include "HaldenKit/Components/AutocompleteInput.h"
#include "HaldenKit/Components/AutocompleteMenu.h"
#include "HaldenKit/Components/AutocompleteOverlay.h"
#include "HaldenKit/Components/Checkbox.h"
#include "HaldenKit/Components/CheckboxGroup.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/HotkeyRecorder.h"
#include "HaldenKit/Components/Icon.h"
#include "HaldenKit/Components/PrimerToken.h"
#include "HaldenKit/Components/Radio.h"
#include "HaldenKit/Components/RadioGroup.h"
#include "HaldenKit/Components/SegmentedControl.h"
#include "HaldenKit/Components/SettingsToggle.h"
#include "HaldenKit/Components/Text.h"
#include "HaldenKit/Components/TextInput.h"
#include "HaldenKit/Components/TextInputWithTokens.h"
#include "HaldenKit/Components/Textarea.h"
#include "HaldenKit/Components/ThemedHotkeyField.h"
#include "HaldenKit/Components/ToggleSwitch.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace HUI {

namespace {

// A sample inside a disabled holder, the way an ancestor disables it in an app.
QWidget *disabled(QWidget *sample)
{
    // Qt passes the disabled state down to children, so the sample is disabled without its own
    // setters being touched. The holder is returned, so a key given to the result names the holder
    // and not the sample inside it; with zero margins the two start at the same corner.
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sample);
    holder->setEnabled(false);
    return holder;
}

// A checkbox with its text, the row a checkbox group holds.
QWidget *checkboxRow(const QString &text, bool checked)
{
    // The checkbox and its text are separate widgets, and the binding is made here from a plain
    // bool, so checked is only the starting value and the caller keeps no handle on it.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new Checkbox(Binding<bool>(checked)));
    layout->addWidget(new Text(text));
    return row;
}

} // namespace

InputsGallery::InputsGallery(QWidget *parent) : GalleryPage(QStringLiteral("Inputs"), parent)
{
    addTextInputs();
    addTokens();
    addAutocomplete();
    addChoices();
    addSegments();
    addForms();
    addRecorders();
    addSettingsRows();
    // Comes after the last section, so any spare height falls below the content and not between
    // sections.
    column->addStretch(1);
}

void InputsGallery::addTextInputs()
{
    QWidget *box = section(QStringLiteral("Text inputs and textarea"));
    using S = TextInputValidationStatus;
    QList<QWidget *> items;
    // Each name is also the end of the probe key: "small" gives "textInput.small". A new size
    // needs only a new entry here.
    const struct
    {
        const char *name;
        TextInputSize size;
    } sizes[] = {{"small", TextInputSize::small}, {"medium", TextInputSize::medium},
        {"large", TextInputSize::large}};
    for (const auto &s : sizes) {
        auto *input = new TextInput(QStringLiteral("Placeholder"), Binding<QString>());
        input->size(s.size);
        items << named(QStringLiteral("textInput.") + QLatin1String(s.name), input);
    }
    row(box, items);
    // Clearing drops the pointers only; the widgets stay in the row just built. Without it the
    // three sizes would be handed to the next row as well.
    items.clear();
    auto *typed = new TextInput(QString(), Binding<QString>(QStringLiteral("Typed text")));
    typed->leadingVisual(QStringLiteral("magnifyingglass"));
    items << named(QStringLiteral("textInput.visual"), typed);
    // The placeholder names the state, because the field has no text of its own to show.
    auto *error = new TextInput(QStringLiteral("Error"), Binding<QString>());
    error->validationStatus(S::error);
    items << named(QStringLiteral("textInput.error"), error);
    auto *success = new TextInput(QStringLiteral("Success"), Binding<QString>());
    success->validationStatus(S::success);
    items << named(QStringLiteral("textInput.success"), success);
    items << named(QStringLiteral("textInput.disabled"),
        disabled(new TextInput(QStringLiteral("Disabled"), Binding<QString>())));
    row(box, items);
    items.clear();
    auto *area = new Textarea(QStringLiteral("Write something…"), Binding<QString>());
    area->minHeight(100);
    items << named(QStringLiteral("textarea.placeholder"), area);
    // The text has a line break, so this sample shows several lines of content together with the
    // error state.
    auto *filled = new Textarea(
        QString(), Binding<QString>(QStringLiteral("First line\nSecond line with more words")));
    filled->minHeight(100).validationStatus(S::error);
    items << named(QStringLiteral("textarea.error"), filled);
    auto *off = new Textarea(QStringLiteral("Disabled"), Binding<QString>());
    off->minHeight(100);
    items << named(QStringLiteral("textarea.disabled"), disabled(off));
    row(box, items);
}

void InputsGallery::addTokens()
{
    QWidget *box = section(QStringLiteral("Token inputs and tokens"));
    // Shared by the filled samples: mid(0, 2) takes "design" and "review", and the capped sample
    // joins the list three times for nine tokens.
    const QList<Token> labels {Token(QStringLiteral("design")), Token(QStringLiteral("review")),
        Token(QStringLiteral("release notes"))};
    QList<QWidget *> items;
    auto *empty = new TextInputWithTokens(Binding<QList<Token>>());
    empty->placeholder(QStringLiteral("Add labels"));
    items << named(QStringLiteral("tokenInput.empty"), empty);
    auto *filled = new TextInputWithTokens(Binding<QList<Token>>(labels));
    filled->leadingVisual(new Icon(QStringLiteral("magnifyingglass")));
    items << named(QStringLiteral("tokenInput.filled"), filled);
    auto *error = new TextInputWithTokens(Binding<QList<Token>>(labels.mid(0, 2)));
    error->validationStatus(TextInputValidationStatus::error);
    items << named(QStringLiteral("tokenInput.error"), error);
    row(box, items);
    items.clear();
    auto *large = new TextInputWithTokens(Binding<QList<Token>>(labels));
    // The one sample here with its remove buttons hidden; the medium-length list is the same three
    // labels as in the filled sample, so the two can be compared.
    large->size(TokenSize::large).hideRemoveButtons();
    items << named(QStringLiteral("tokenInput.large"), large);
    items << named(QStringLiteral("tokenInput.disabled"),
        disabled(new TextInputWithTokens(Binding<QList<Token>>(labels.mid(0, 2)))));
    // Wrapped chips under a height cap: the area scrolls, with the library's scroll bar.
    auto *capped = new TextInputWithTokens(Binding<QList<Token>>(labels + labels + labels));
    capped->maxHeight(52);
    // The narrow width makes the nine tokens wrap. In a wide field they could fit on fewer lines
    // and stay under the 52 px cap, and the sample would no longer scroll.
    capped->setFixedWidth(260);
    items << named(QStringLiteral("tokenInput.capped"), capped);
    row(box, items);
    items.clear();
    const struct
    {
        const char *name;
        PrimerTokenSize size;
    } sizes[] = {{"small", PrimerTokenSize::small}, {"medium", PrimerTokenSize::medium},
        {"large", PrimerTokenSize::large}, {"xlarge", PrimerTokenSize::xlarge}};
    // The name is used twice: as the text on the token and as the end of its key, so "xlarge"
    // appears on the chip stored as "token.xlarge".
    for (const auto &s : sizes) {
        auto *token = new PrimerToken(QString::fromLatin1(s.name), [] {});
        token->size(s.size).leadingVisual(new Icon(QStringLiteral("star.fill")));
        items << named(QStringLiteral("token.") + QLatin1String(s.name), token);
    }
    auto *selected = new PrimerToken(QStringLiteral("Selected"));
    selected->isSelected(true).onClick([] {});
    items << named(QStringLiteral("token.selected"), selected);
    auto *off = new PrimerToken(QStringLiteral("Disabled"), [] {});
    // This is the token's own setter, not the disabled() helper above. No holder is made, so the
    // key names the token itself.
    off->disabled(true);
    items << named(QStringLiteral("token.disabled"), off);
    row(box, items);
}

void InputsGallery::addAutocomplete()
{
    QWidget *box = section(QStringLiteral("Autocomplete"));
    auto *container = new Autocomplete;
    // The fixed size reserves room for the open menu under the input, so the container doesn't
    // depend on how many items are shown.
    container->setFixedSize(300, 230);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new AutocompleteInput(QStringLiteral("Fruit")));
    // All four names begin with "ap" in some case. "apple" is the one in lower case, so the value
    // "Ap" set below matches it only when case is ignored.
    std::vector<AutocompleteItem> fruit;
    for (const char *name : {"Apricot", "apple", "Apple pie", "Applesauce"}) {
        fruit.emplace_back(QString::fromLatin1(name), QString::fromLatin1(name));
    }
    // Index 1 is "apple", the same name that the binding below holds as chosen. Reordering the
    // names would put the star on a different item than the chosen one. The symbol has to be set
    // before the list is passed to the menu.
    fruit[1].leadingSymbol = QStringLiteral("star.fill");
    auto *menu = new AutocompleteMenu(
        fruit, Binding<QSet<QString>>(QSet<QString> {QStringLiteral("apple")}));
    layout->addWidget(new AutocompleteOverlay(menu));
    // Takes up the rest of the 230 px, so the input and the overlay stay together at the top.
    layout->addStretch(1);
    // Drives the state by hand so the sample stands open without focus or key presses. This comes
    // after the input and the overlay are in the container, and the order follows a user: text
    // first, then the open menu, then a move within it.
    container->state()->setInputValue(QStringLiteral("Ap"));
    container->state()->setShowMenu(true);
    container->state()->requestMove(1);
    row(box, {named(QStringLiteral("autocomplete.open"), container)});
}

void InputsGallery::addChoices()
{
    QWidget *box = section(QStringLiteral("Checkboxes, radios and switches"));
    QList<QWidget *> items;
    items << named(QStringLiteral("checkbox.unchecked"), new Checkbox(Binding<bool>(false)));
    items << named(QStringLiteral("checkbox.checked"), new Checkbox(Binding<bool>(true)));
    // The binding holds false and the mixed state is set on top of it, so it is a separate flag
    // and not a third value of the binding.
    auto *mixed = new Checkbox(Binding<bool>(false));
    mixed->indeterminate(true);
    items << named(QStringLiteral("checkbox.mixed"), mixed);
    items << named(
        QStringLiteral("checkbox.disabled"), disabled(new Checkbox(Binding<bool>(true))));
    // One binding serves all three radios. It holds "b", so the radio with value "a" shows as
    // unselected and the two with value "b" as selected.
    Binding<QString> choice(QStringLiteral("b"));
    items << named(
        QStringLiteral("radio.unselected"), new Radio<QString>(QStringLiteral("a"), choice));
    items << named(
        QStringLiteral("radio.selected"), new Radio<QString>(QStringLiteral("b"), choice));
    items << named(QStringLiteral("radio.disabledSelected"),
        disabled(new Radio<QString>(QStringLiteral("b"), choice)));
    row(box, items);

    items.clear();
    items << named(QStringLiteral("switch.off"), new ToggleSwitch(Binding<bool>(false)));
    items << named(QStringLiteral("switch.on"), new ToggleSwitch(Binding<bool>(true)));
    auto *small = new ToggleSwitch(Binding<bool>(true));
    small->size(ToggleSwitchSize::small).statusLabelPosition(StatusLabelPosition::end);
    items << named(QStringLiteral("switch.small"), small);
    items << named(
        QStringLiteral("switch.disabled"), disabled(new ToggleSwitch(Binding<bool>(true))));

    // The binding is true, so this shows a switch that is on while it loads.
    auto *busy = new ToggleSwitch(Binding<bool>(true));
    busy->loading(true);
    items << named(QStringLiteral("switch.loading"), busy);
    row(box, items);

    items.clear();
    // The binding's "fast" equals the value of the first item added below, which makes that one
    // the chosen item. The values are what must match, not the visible titles "Fast" and
    // "Careful".
    auto *group = new RadioGroup<QString>(
        Binding<QString>(QStringLiteral("fast")), QStringLiteral("Engine"));
    group->required().caption(QStringLiteral("Pick how text is made"));
    group->addItem(new RadioGroupItem(QStringLiteral("fast"), QStringLiteral("Fast")));
    auto *careful = new RadioGroupItem(QStringLiteral("careful"), QStringLiteral("Careful"));
    careful->caption(QStringLiteral("Slower, fewer mistakes"));
    group->addItem(careful);
    group->validationMessage(QStringLiteral("Saved"), RadioGroupBase::ValidationVariant::success);
    items << named(QStringLiteral("radioGroup"), group);
    // "x" matches the first item, so the disabled group still shows a chosen radio beside an
    // unchosen one.
    auto *off = new RadioGroup<QString>(
        Binding<QString>(QStringLiteral("x")), QStringLiteral("Disabled group"));
    off->addItem(new RadioGroupItem(QStringLiteral("x"), QStringLiteral("Chosen")));
    off->addItem(new RadioGroupItem(QStringLiteral("y"), QStringLiteral("Other")));
    items << named(QStringLiteral("radioGroup.disabled"), disabled(off));
    row(box, items);

    items.clear();
    auto *checks = new CheckboxGroup(QStringLiteral("Notify me about"));
    checks->required().caption(QStringLiteral("Shown on the desktop"));
    checks->addRow(checkboxRow(QStringLiteral("Finished dictations"), true))
        .addRow(checkboxRow(QStringLiteral("Failed requests"), false));
    checks->validationMessage(
        QStringLiteral("Pick at least one"), CheckboxGroup::ValidationVariant::error);
    items << named(QStringLiteral("checkboxGroup"), checks);
    // Has a validation message but no label, to show how the group looks when nothing stands above
    // its rows.
    auto *unlabelled = new CheckboxGroup;
    unlabelled->addRow(checkboxRow(QStringLiteral("Without a label"), false));
    unlabelled->validationMessage(
        QStringLiteral("Saved"), CheckboxGroup::ValidationVariant::success);
    items << named(QStringLiteral("checkboxGroup.unlabelled"), unlabelled);
    auto *offChecks = new CheckboxGroup(QStringLiteral("Disabled group"));
    offChecks->caption(QStringLiteral("Not available here"));
    offChecks->addRow(checkboxRow(QStringLiteral("Checked"), true));
    // The holder goes around the whole group, so the caption and the checkbox row inside are
    // disabled along with it.
    items << named(QStringLiteral("checkboxGroup.disabled"), disabled(offChecks));
    row(box, items);
}

void InputsGallery::addSegments()
{
    QWidget *box = section(QStringLiteral("Segmented controls"));
    QList<QWidget *> items;
    // The value matches the tag of the second segment, so "Light" starts selected. A value that
    // equals none of the three tags would match no segment.
    Binding<QString> mode(QStringLiteral("light"));
    auto *appearance = new SegmentedControlBuilder<QString>(mode,
        {new Segment(QStringLiteral("System"), QStringLiteral("system")),
            new Segment(QStringLiteral("Light"), QStringLiteral("light")),
            new Segment(QStringLiteral("Dark"), QStringLiteral("dark"))});
    items << named(QStringLiteral("segmented.text"), appearance);
    // 1 is the tag given to the arrow segment below. The tags happen to equal the positions here,
    // so keep them in step if the segments are reordered.
    Binding<int> tool(1);
    // These three segments have no label; the icon tells them apart and the help text supplies the
    // words.
    auto *pen = new Segment(QString(), 0);
    pen->leadingVisual(QStringLiteral("pencil")).help(QStringLiteral("Pen"));
    auto *arrow = new Segment(QString(), 1);
    arrow->leadingVisual(QStringLiteral("arrow.up.right")).help(QStringLiteral("Arrow"));
    auto *text = new Segment(QString(), 2);
    text->leadingVisual(QStringLiteral("textformat")).help(QStringLiteral("Text"));
    auto *tools = new SegmentedControlBuilder<int>(tool, {pen, arrow, text});
    tools->size(SegmentedControlSize::small);
    items << named(QStringLiteral("segmented.icons"), tools);
    auto *counted = new Segment(QStringLiteral("Inbox"), 0);
    counted->count(12);
    // Uses SegmentedControl directly and passes no binding, unlike the two builders above. The
    // count has to be set on the segment before it is handed over in this list.
    items << named(QStringLiteral("segmented.content"),
        new SegmentedControl({counted, new Segment(QStringLiteral("Done"), 1)}));
    row(box, items);
}

void InputsGallery::addForms()
{
    QWidget *box = section(QStringLiteral("Form controls"));
    QList<QWidget *> items;
    auto *name
        = new FormControl(new TextInput(QString(), Binding<QString>()), QStringLiteral("Name"));
    // Shows the required mark, caption and error message together on one control, the fullest
    // vertical form in this section.
    name->required()
        .caption(QStringLiteral("Shown on shared notes"))
        .validationMessage(QStringLiteral("Name is taken"), FormValidationStatus::error);
    items << named(QStringLiteral("form.vertical"), name);
    // Not named row, because a local of that name would hide the row() method and the call at the
    // end of this method wouldn't compile.
    auto *row2 = new FormControl(new Checkbox(Binding<bool>(true)), QStringLiteral("Play sounds"));
    row2->layout(FormControlLayout::horizontal).caption(QStringLiteral("When a dictation starts"));
    items << named(QStringLiteral("form.horizontal"), row2);
    auto *off
        = new FormControl(new TextInput(QString(), Binding<QString>()), QStringLiteral("Disabled"));
    off->required().caption(QStringLiteral("Caption"));
    // The key covers the holder, and so the label and caption as well as the text input.
    items << named(QStringLiteral("form.disabled"), disabled(off));
    row(box, items);
}

void InputsGallery::addRecorders()
{
    QWidget *box = section(QStringLiteral("Hot-key recorders"));
    using Shortcut = std::optional<KeyCombo>;
    QList<QWidget *> items;
    // Gives each recorder the same 240 px, so samples with long and short contents line up. The
    // width is set on the recorder itself and so still holds inside disabled(). std::nullopt
    // stands for no shortcut recorded.
    auto recorder = [](Shortcut value) {
        auto *r = new HotkeyRecorder(Binding<Shortcut>(value));
        r->setFixedWidth(240);
        return r;
    };
    items << named(QStringLiteral("hotkey.empty"), recorder(std::nullopt));
    items << named(QStringLiteral("hotkey.shortcut"),
        recorder(KeyCombo {40, KeyCombo::command | KeyCombo::shift, QStringLiteral("K")}));
    // The fourth value is given only in this sample; the other combos leave it at its default. It
    // is what turns a plain modifier into the double-tap case.
    items << named(QStringLiteral("hotkey.doubleTap"),
        recorder(KeyCombo {0, KeyCombo::command, QStringLiteral("Ctrl"), true}));
    row(box, items);
    items.clear();
    auto *recording = recorder(std::nullopt);
    // Puts the field into its recording state by a direct call, since no user is there to click
    // it. The next sample needs a recorder of its own, as the two end up in different states.
    recording->field()->startRecording();
    items << named(QStringLiteral("hotkey.recording"), recording);
    auto *refused = recorder(std::nullopt);
    refused->field()->startRecording();
    // A plain letter, which a global hot key may not be.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Recording has to be started first, so that the letter arrives while the field is listening.
    // sendEvent() delivers at once and doesn't take ownership, which is why the event can live on
    // the stack; a posted event would have to be on the heap.
    QCoreApplication::sendEvent(refused->field(), &letter);
    items << named(QStringLiteral("hotkey.refused"), refused);
    items << named(QStringLiteral("hotkey.disabled"),
        disabled(recorder(KeyCombo {2, KeyCombo::option, QStringLiteral("D")})));
    row(box, items);
}

void InputsGallery::addSettingsRows()
{
    QWidget *box = section(QStringLiteral("Settings rows"));
    QList<QWidget *> items;
    auto *plain = new SettingsToggle(QStringLiteral("Play sounds"),
        QStringLiteral("A short sound when a dictation starts"), Binding<bool>(true));
    plain->setFixedWidth(360);
    items << named(QStringLiteral("settingsToggle"), plain);
    auto *expanded = new SettingsToggle(QStringLiteral("Launch at login"),
        QStringLiteral("Starts with the desktop"), Binding<bool>(false));
    auto *more = new Text(QStringLiteral("Adds an autostart entry for this user."));
    more->size(TextSize::small).multiline();
    // The details are attached before the row is expanded, so there is something to show when it
    // opens. The binding is false: being expanded doesn't depend on the switch being on.
    expanded->details(QStringLiteral("Show details"), more);
    expanded->setExpanded(true);
    expanded->setFixedWidth(360);
    items << named(QStringLiteral("settingsToggle.expanded"), expanded);
    row(box, items);
    items.clear();
    auto *example
        = new SettingsToggleWithExample(QStringLiteral("Smart lists"), QStringLiteral("New"),
            QStringLiteral("Turns spoken lists into numbered ones"), Binding<bool>(true),
            QStringLiteral("one milk two eggs"), QStringLiteral("1. Milk\n2. Eggs"));
    // No details() call is needed here, as the constructor already takes the two example texts.
    // The second one has a line break, so the result shows as two numbered lines.
    example->setExpanded(true);
    example->setFixedWidth(360);
    items << named(QStringLiteral("settingsToggle.example"), example);
    row(box, items);
}

} // namespace HUI
