/*
 * Builds one recorder field per changeable hot key from a fixed table, grouped into sections, and
 * keeps a message under each field about keys that another program holds. Where the desktop owns
 * the hot keys, each row also gets a command to bind by hand and a line with the desktop's own
 * binding. Rows and lines are found again by object name, so the names given in the constructor
 * must match those the lookups use. Signals from the service and the desktop backend update the
 * texts later without rebuilding the pane.
 */
#include "app/settings/HotkeysView.h"

#include "app/services/HotkeyNames.h"
#include "app/settings/AttentionNotice.h"
#include "app/settings/SettingsFormPane.h"
#include "app/widgets/ShortcutRecorderField.h"
#include "platform/desktop/DesktopBackend.h"
#include "platform/x11/GlobalShortcutService.h"

#include "HaldenKit/Components/Divider.h"
#include "HaldenKit/Components/FormControl.h"
#include "HaldenKit/Components/Heading.h"
#include "HaldenKit/Components/ScrollBarStyle.h"
#include "HaldenKit/Components/Text.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {

struct HotkeyRow
{
    const char *section;
    // A pointer, so the table only needs the address of the name and not a string that has already
    // been constructed when the table is set up.
    const QString *name;
    const char *caption;
    // The command-line action that does what the hot key does.
    const char *option;
};

// Rows of one section must stand next to each other: the constructor opens a new section whenever
// the section text differs from the row before.
const HotkeyRow hotkeyRows[] = {
    {"Audio", &HotkeyNames::toggleRecording, "Start or stop recording with this hotkey",
        "--toggle-recording"},
    {"Audio", &HotkeyNames::cancelRecording, "Cancel current recording without transcribing",
        "--cancel-recording"},
    {"Omnibar", &HotkeyNames::showOmnibar, "Open the app launcher and calculator",
        "--show-omnibar"},
    {"Screenshot", &HotkeyNames::takeScreenshot, "Capture screen and open annotation editor",
        "--take-screenshot"},
};

// The suffix keeps this name apart from the form's, which is the bare shortcut name, and from the
// binding line's.
QString commandObjectName(const QString &shortcutName)
{
    return shortcutName + QStringLiteral("Command");
}

QString bindingObjectName(const QString &shortcutName)
{
    return shortcutName + QStringLiteral("DesktopBinding");
}

} // namespace

// For the recording toggle and the program "tavrin" this gives "tavrin --toggle-recording". A name
// that is not in the table gives an empty string.
QString HotkeysView::commandFor(const QString &shortcutName, const QString &program)
{
    for (const HotkeyRow &row : hotkeyRows) {
        if (*row.name == shortcutName) {
            return program + QLatin1Char(' ') + QLatin1String(row.option);
        }
    }
    return {};
}

// The short name is used only if looking it up on the path leads to the very file that is running,
// with symbolic links resolved on both sides. Otherwise the full path is returned, so the command
// shown starts this program and not another one of the same name.
QString HotkeysView::programName()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("tavrin"));
    const QString self = QCoreApplication::applicationFilePath();
    if (!onPath.isEmpty()
        && QFileInfo(onPath).canonicalFilePath() == QFileInfo(self).canonicalFilePath()) {
        return QStringLiteral("tavrin");
    }
    return self;
}

QString HotkeysView::shownCommand(const QString &shortcutName) const
{
    auto *line = findChild<HUI::Text *>(commandObjectName(shortcutName));
    // A line hidden by showDesktopBinding counts as not shown, while one that is merely off screen
    // because the pane is closed still returns its text.
    return line && !line->isHidden() ? line->text() : QString();
}

QString HotkeysView::shownDesktopBinding(const QString &shortcutName) const
{
    auto *line = findChild<HUI::Text *>(bindingObjectName(shortcutName));
    return line && !line->isHidden() ? line->text() : QString();
}

// Needs the notice, so it may only run where the desktop owns the hot keys. It switches each row
// between its two extra lines: the command shows while hot keys do not work, the binding once they
// work and the desktop names keys for that row.
void HotkeysView::showDesktopBinding()
{
    FacilityStatus hotKeys;
    for (const FacilityStatus &status : service.desktop().facilities()) {
        if (status.facility == DesktopFacility::HotKeys) {
            hotKeys = status;
        }
    }
    // Bound through the desktop, the notice says where the desktop shows the bindings; the
    // commands are for a desktop that would not bind them.
    notice->setMessage(hotKeys.text);
    for (const HotkeyRow &row : hotkeyRows) {
        if (auto *line = findChild<HUI::Text *>(commandObjectName(*row.name))) {
            line->setHidden(hotKeys.works);
        }
        // The desktop may keep a binding the user changed there over the keys recorded here.
        if (auto *line = findChild<HUI::Text *>(bindingObjectName(*row.name))) {
            const QString keys = service.desktopBinding(*row.name);
            line->setText(QStringLiteral("The desktop binds it to ") + keys);
            line->setHidden(!hotKeys.works || keys.isEmpty());
        }
    }
}

QString HotkeysView::takenMessage(const QString &keys)
{
    return keys + QStringLiteral(" is used by another program");
}

// Builds the rows first, puts the content in place, then fills in the states and at last connects
// to later changes.
HotkeysView::HotkeysView(GlobalShortcutService &service, QWidget *parent)
    : QScrollArea(parent), ThemeClient(this), service(service)
{
    setFrameShape(QFrame::NoFrame);
    // The pane is no Tab stop of its own; focus moving into a control scrolls it into view.
    setFocusPolicy(Qt::NoFocus);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    HUI::themeScrollBars(this);
    viewport()->setAutoFillBackground(false);
    const auto &spacing = theme().spacing();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    // The content margin of a split page layout's content region.
    const int margin = int(spacing.large);
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(int(spacing.large));
    const bool desktopOwnsKeys = service.desktop().desktopOwnsHotKeys();
    if (desktopOwnsKeys) {
        notice = new AttentionNotice(QString());
        notice->setObjectName(QStringLiteral("desktopHotKeyNotice"));
        column->addWidget(notice);
    }
    const QString program = desktopOwnsKeys ? programName() : QString();
    QVBoxLayout *section = nullptr;
    QString current;
    for (const HotkeyRow &row : hotkeyRows) {
        const HotkeyNames::Definition *definition = HotkeyNames::find(*row.name);
        // Hot keys that are undefined or cannot be changed get no row, so lookups by name can come
        // back empty.
        if (!definition || !definition->changeable) {
            continue;
        }
        if (current != QLatin1String(row.section)) {
            // The divider goes in only when a section came before, so the pane does not start with
            // one.
            if (section) {
                column->addWidget(new HUI::Divider);
            }
            current = QString::fromUtf8(row.section);
            auto *box = new QWidget;
            section = new QVBoxLayout(box);
            section->setContentsMargins(0, 0, 0, 0);
            section->setSpacing(int(spacing.medium));
            section->addWidget(settingsSectionHeading(current));
            column->addWidget(box);
        }
        auto *field = new ShortcutRecorderField(*row.name, service);
        field->setMaximumWidth(SettingsFormPane::settingsControlMaxWidth);
        auto *form = new HUI::FormControl(field, definition->title + QLatin1Char(':'));
        form->setObjectName(*row.name);
        form->caption(QString::fromUtf8(row.caption));
        section->addWidget(form);
        if (desktopOwnsKeys) {
            auto *command = new HUI::Text(commandFor(*row.name, program));
            command->setObjectName(commandObjectName(*row.name));
            command->font(QFontDatabase::systemFont(QFontDatabase::FixedFont))
                .variant(HUI::TextVariant::muted)
                .multiline();
            command->setToolTip(
                QStringLiteral("Bind this command in the desktop's keyboard settings"));
            section->addWidget(command);
            auto *binding = new HUI::Text(QString());
            binding->setObjectName(bindingObjectName(*row.name));
            binding->variant(HUI::TextVariant::muted).multiline();
            // Stays hidden until showDesktopBinding has keys to put into it.
            binding->setHidden(true);
            section->addWidget(binding);
        }
        // The form is the context object, so the connection ends with it and the lambda cannot run
        // on a deleted form.
        connect(field, &ShortcutRecorderField::takenByAnotherProgram, form,
            [form](const KeyboardShortcut &keys) {
                form->validationMessage(
                    takenMessage(keys.displayText()), HUI::FormValidationStatus::error);
            });
    }
    column->addStretch();
    setWidget(content);
    // Rows are found through the content, so keys taken at open are told only once it is set.
    for (const HotkeyRow &row : hotkeyRows) {
        showStatus(*row.name);
    }
    if (desktopOwnsKeys) {
        showDesktopBinding();
        // The portal's answer may come after the pane is built.
        connect(&service.desktop(), &DesktopBackend::facilitiesChanged, this,
            &HotkeysView::showDesktopBinding);
    }
    connect(&service, &GlobalShortcutService::statusChanged, this,
        [this](const QString &name) { showStatus(name); });
}

HUI::FormControl *HotkeysView::row(const QString &shortcutName) const
{
    return findChild<HUI::FormControl *>(shortcutName);
}

// Sets or clears the message of one row. The service can report a hot key that has no row here,
// and that is passed over.
void HotkeysView::showStatus(const QString &name)
{
    HUI::FormControl *form = row(name);
    if (!form) {
        return;
    }
    const auto keys = service.shortcut(name);
    // The message names the keys, so a taken state without any recorded keys is treated like no
    // problem.
    if (service.status(name) == GlobalShortcutService::Status::Taken && keys) {
        form->validationMessage(
            takenMessage(keys->displayText()), HUI::FormValidationStatus::error);
    } else {
        // Passing no text removes a message left from earlier keys.
        form->validationMessage(std::nullopt, HUI::FormValidationStatus::error);
    }
}
