// Commands, one per line on standard input:
//   set-text <b64>          select <start> <length>     claim-primary (selection → PRIMARY)
//   set-clipboard <mime>=<b64> …   set-primary <b64>    dump-clipboard   activate   quit
// Output lines: "ready <window id> <pid>", "text <b64>" after every change, and for
// dump-clipboard "clipboard-begin", "format <mime> <b64>"…, "clipboard-end".
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

// The flush matters because standard output is block-buffered on a pipe, and the program at the
// other end would otherwise wait for a line still held here.
void say(const QByteArray &line)
{
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// Base64 has no spaces or line breaks, so any text fits into one field of a line: "a b" becomes
// "YSBi".
QByteArray b64(const QString &text)
{
    return text.toUtf8().toBase64();
}

QString fromB64(const QByteArray &data)
{
    return QString::fromUtf8(QByteArray::fromBase64(data));
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool multiLine = args.contains(QStringLiteral("--text-edit"));
    QString title = QStringLiteral("Tavrin test field");
    // A --title with nothing after it keeps the default.
    if (const int i = args.indexOf(QStringLiteral("--title")); i >= 0 && i + 1 < args.size()) {
        title = args.at(i + 1);
    }

    QWidget window;
    window.setWindowTitle(title);
    auto *layout = new QVBoxLayout(&window);
    // Exactly one of line and edit is set below, and the lambdas choose between the two kinds of
    // field by testing line.
    QLineEdit *line = nullptr;
    QTextEdit *edit = nullptr;
    QWidget *field = nullptr;
    if (multiLine) {
        edit = new QTextEdit;
        edit->setAcceptRichText(false);
        field = edit;
    } else {
        line = new QLineEdit;
        field = line;
    }
    layout->addWidget(field);
    window.resize(420, multiLine ? 200 : 60);

    auto currentText = [&] { return line ? line->text() : edit->toPlainText(); };
    // Connected to textChanged, so it reports typed keys as well as set-text. That command prints
    // no answer of its own, and a QLineEdit stays silent when the new text equals the old.
    auto report = [&] { say("text " + b64(currentText())); };
    if (line) {
        QObject::connect(line, &QLineEdit::textChanged, report);
    } else {
        QObject::connect(edit, &QTextEdit::textChanged, report);
    }

    QClipboard *clipboard = QGuiApplication::clipboard();
    auto handle = [&](const QByteArray &command) {
        const QList<QByteArray> parts = command.trimmed().split(' ');
        // value() returns an empty array past the end of the list, so a missing argument reads as
        // empty text or 0 instead of going out of bounds.
        const QByteArray verb = parts.value(0);
        if (verb == "set-text") {
            const QString text = fromB64(parts.value(1));
            line ? line->setText(text) : edit->setPlainText(text);
        } else if (verb == "select") {
            const int start = parts.value(1).toInt();
            const int length = parts.value(2).toInt();
            if (line) {
                line->setSelection(start, length);
            } else {
                QTextCursor cursor = edit->textCursor();
                // The first call moves anchor and position together, the second only the position:
                // "select 4 2" leaves the anchor at 4 and the position at 6.
                cursor.setPosition(start);
                cursor.setPosition(start + length, QTextCursor::KeepAnchor);
                edit->setTextCursor(cursor);
            }
            say("selected");
        } else if (verb == "claim-primary") {
            const QString selected
                = line ? line->selectedText() : edit->textCursor().selectedText();
            clipboard->setText(selected, QClipboard::Selection);
            say("primary-claimed");
        } else if (verb == "set-primary") {
            clipboard->setText(fromB64(parts.value(1)), QClipboard::Selection);
            say("primary-set");
        } else if (verb == "set-clipboard") {
            // The clipboard takes ownership in setMimeData(), so this is not deleted here.
            auto *data = new QMimeData;
            for (int i = 1; i < parts.size(); ++i) {
                // Splits at the first '=', as base64 may end in more of them: "text/plain=YQ=="
                // gives "text/plain" and "YQ==", which decodes to "a".
                const int eq = parts[i].indexOf('=');
                data->setData(QString::fromLatin1(parts[i].left(eq)),
                    QByteArray::fromBase64(parts[i].mid(eq + 1)));
            }
            clipboard->setMimeData(data);
            say("clipboard-set");
        } else if (verb == "dump-clipboard") {
            // The begin and end lines are printed even for an empty clipboard, so the reader knows
            // when the list is complete.
            say("clipboard-begin");
            if (const QMimeData *data = clipboard->mimeData()) {
                for (const QString &format : data->formats()) {
                    say("format " + format.toLatin1() + ' ' + data->data(format).toBase64());
                }
            }
            say("clipboard-end");
        } else if (verb == "activate") {
            window.raise();
            window.activateWindow();
            field->setFocus();
            say("activated");
        } else if (verb == "quit") {
            app.quit();
        }
    };

    // Keeps an unfinished line between reads, since a read can end anywhere. After "sel" and then
    // "ect 0 3\nquit\n", the first read runs nothing and the second runs two commands.
    QByteArray pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[65536];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            // At end of input the descriptor stays readable, so the notifier would keep firing.
            // Quitting here ends the helper once the program that drives it closes the pipe.
            input.setEnabled(false);
            app.quit();
            return;
        }
        pending.append(buffer, int(n));
        int newline;
        while ((newline = pending.indexOf('\n')) >= 0) {
            const QByteArray command = pending.left(newline);
            pending.remove(0, newline + 1);
            handle(command);
        }
    });

    window.show();
    window.activateWindow();
    field->setFocus();
    // Queued, so "ready" is printed only when exec() is running and commands can be taken.
    QTimer::singleShot(0, [&] {
        say("ready " + QByteArray::number(qulonglong(window.winId())) + ' '
            + QByteArray::number(QCoreApplication::applicationPid()));
    });
    return app.exec();
}
