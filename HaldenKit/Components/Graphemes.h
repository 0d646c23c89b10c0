#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

namespace HUI {

// User-perceived character boundaries of s. Qt 6.4 splits a pair of regional indicators (a
// flag) that follows an emoji; here a run of regional indicators always breaks in pairs.
qsizetype nextGraphemeBoundary(const QString &s, qsizetype position);
qsizetype previousGraphemeBoundary(const QString &s, qsizetype position);
bool isGraphemeBoundary(const QString &s, qsizetype position);

// Makes Left, Right, Backspace and Delete (with Shift for the arrows) step over whole flags
// in an editor where Qt's own segmentation would split them; other keys pass untouched.
class GraphemeKeys : public QObject
{
    Q_OBJECT
public:
    static void install(QLineEdit *editor);
    static void install(QPlainTextEdit *editor);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Access
    {
        std::function<QString()> text; // the line or block holding the cursor
        std::function<qsizetype()> cursor; // within text
        std::function<qsizetype()> anchor;
        std::function<void(qsizetype anchor, qsizetype cursor)> select;
        std::function<void(qsizetype from, qsizetype to)> remove;
    };
    GraphemeKeys(QObject *editor, Access access);
    Access access;
};

} // namespace HUI
