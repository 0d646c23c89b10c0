#pragma once

#include <QWidget>

#include <optional>

namespace HUI {

enum class SizeClass { compact, regular };

// The size class a scope announces along axis to the wrappers inside it. The desktop has no
// size classes: where no ancestor sets one the value is absent, which counts as not compact.
void setSizeClass(QWidget *scope, Qt::Orientation axis, std::optional<SizeClass> sizeClass);
std::optional<SizeClass> sizeClassFor(const QWidget *widget, Qt::Orientation axis);

// Shows or removes its content by the size class of the nearest scope along its axis; removed
// content takes no space.
class HiddenOnSize : public QWidget
{
    Q_OBJECT
public:
    enum class HideWhen { compact, notCompact };

    HiddenOnSize(HideWhen hideWhen, QWidget *content, Qt::Orientation axis, QWidget *parent);

    Qt::Orientation axis() const { return sizeAxis; }
    QWidget *content() const { return child; }
    // Follows the size class in effect now (scopes call this on a change).
    void refresh();

protected:
    void changeEvent(QEvent *event) override;

private:
    QWidget *child;
    HideWhen rule;
    Qt::Orientation sizeAxis;
};

// Removed while the size class along axis is compact; shown otherwise, also on the desktop.
class HiddenOnCompact : public HiddenOnSize
{
    Q_OBJECT
public:
    explicit HiddenOnCompact(
        QWidget *content, Qt::Orientation axis = Qt::Horizontal, QWidget *parent = nullptr)
        : HiddenOnSize(HideWhen::compact, content, axis, parent)
    {
    }
};

// Shown only while the size class along axis is compact, so never on the desktop by itself.
class HiddenOnRegular : public HiddenOnSize
{
    Q_OBJECT
public:
    explicit HiddenOnRegular(
        QWidget *content, Qt::Orientation axis = Qt::Horizontal, QWidget *parent = nullptr)
        : HiddenOnSize(HideWhen::notCompact, content, axis, parent)
    {
    }
};

} // namespace HUI
