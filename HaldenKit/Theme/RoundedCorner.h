#pragma once

#include <QPainterPath>
#include <QRectF>
#include <QtGlobal>

#include <initializer_list>

class QPainter;

// A set of rectangle corners. Raw values with other bits set are kept as they are.
struct RectCorner
{
    qint64 rawValue = 0;

    constexpr RectCorner() = default;
    constexpr explicit RectCorner(qint64 raw) : rawValue(raw) { }
    constexpr RectCorner(std::initializer_list<RectCorner> members)
    {
        for (RectCorner member : members) {
            rawValue |= member.rawValue;
        }
    }

    static const RectCorner topLeft;
    static const RectCorner topRight;
    static const RectCorner bottomLeft;
    static const RectCorner bottomRight;
    static const RectCorner allCorners;

    constexpr bool contains(RectCorner member) const
    {
        return (rawValue & member.rawValue) == member.rawValue;
    }
    constexpr bool isEmpty() const { return rawValue == 0; }
    constexpr bool isSubset(RectCorner of) const { return (rawValue & ~of.rawValue) == 0; }
    constexpr void insert(RectCorner member) { rawValue |= member.rawValue; }
    constexpr void remove(RectCorner member) { rawValue &= ~member.rawValue; }

    constexpr RectCorner operator|(RectCorner other) const
    {
        return RectCorner(rawValue | other.rawValue);
    }
    constexpr RectCorner operator&(RectCorner other) const
    {
        return RectCorner(rawValue & other.rawValue);
    }
    constexpr RectCorner operator^(RectCorner other) const
    {
        return RectCorner(rawValue ^ other.rawValue);
    }
    constexpr bool operator==(const RectCorner &) const = default;
};

inline constexpr RectCorner RectCorner::topLeft {1};
inline constexpr RectCorner RectCorner::topRight {2};
inline constexpr RectCorner RectCorner::bottomLeft {4};
inline constexpr RectCorner RectCorner::bottomRight {8};
inline constexpr RectCorner RectCorner::allCorners {15};

// A rectangle rounded on the chosen corners only, with quarter circles of `radius`.
// The radius is used as given, never limited to half the width or height: a larger one makes
// the straight edges run backwards and the outline cross itself.
struct RoundedCorner
{
    double radius = 0;
    RectCorner corners = RectCorner::allCorners;

    // Clockwise on screen from just right of the top-left corner, closed.
    QPainterPath path(const QRectF &rect) const;
};

namespace HUI {
// Clips painter to rect rounded on corners (non-zero winding, antialiased edges when the
// painter has antialiasing on).
void cornerRadius(QPainter &painter, const QRectF &rect, double radius, RectCorner corners);
} // namespace HUI
