#pragma once
// What the grid puts on the screen: its grabbed pixels, a cell's place in
// them, and how a cell with a given text must look.

#include "grid/TDBGrid.h"

#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTest>

#include <algorithm>

namespace gridtest {

inline QImage shot(QWidget* w)
{
    QCoreApplication::processEvents();
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// A cell's rectangle in the grid's own coordinates, without its grid lines.
inline QRect cellRect(const grid::TDBGrid* g, int row, int column)
{
    const QRect r = g->visualRect(g->model()->index(row, column));
    return r.translated(g->viewport()->mapTo(g, QPoint(0, 0)));
}

inline QPalette::ColorGroup group(const QWidget* w)
{
    return w->isActiveWindow() ? QPalette::Active : QPalette::Inactive;
}

// The cell as it must look: filled with `background`, `text` whole on one
// line in the grid's font, two pixels in from the cell's side and top,
// clipped by nothing but the cell's own edges.
inline QImage expectedCell(const grid::TDBGrid* g, QSize size, const QString& text, Qt::Alignment align,
                           bool highlighted = false)
{
    const QPalette::ColorGroup cg = group(g);
    QImage img(size, QImage::Format_RGB32);
    img.fill(g->palette().color(cg, highlighted ? QPalette::Highlight : QPalette::Base));
    QPainter p(&img);
    p.setFont(g->font());
    p.setPen(g->palette().color(cg, highlighted ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(QRect(QPoint(2, 2), QSize(size.width() - 4, size.height() - 2)),
               int(Qt::TextDontClip | Qt::AlignTop | align), text);
    return img;
}

// Where the two images differ, for a failure message.
inline QString difference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    int n = 0;
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++n;
                box |= QRect(x, y, 1, 1);
            }
    return QStringLiteral("%1 pixels differ within x %2..%3, y %4..%5")
        .arg(n)
        .arg(box.left())
        .arg(box.right())
        .arg(box.top())
        .arg(box.bottom());
}

// Where the bar's thumb is drawn: the free pixels of the trough above and
// below it, read down the middle of the trough. The trough and the thumb
// are its two commonest colours there; the thumb is the lighter one.
inline std::pair<int, int> drawnThumb(QScrollBar* bar)
{
    const QImage img = shot(bar);
    QStyleOptionSlider opt;
    opt.initFrom(bar);
    opt.orientation = Qt::Vertical;
    const QRect groove =
        bar->style()->subControlRect(QStyle::CC_ScrollBar, &opt, QStyle::SC_ScrollBarGroove, bar).adjusted(0, 1, 0, -1);
    const int x = groove.center().x();
    QHash<QRgb, int> counts;
    for (int y = groove.top(); y <= groove.bottom(); ++y)
        ++counts[img.pixel(x, y)];
    QList<QRgb> colours = counts.keys();
    std::sort(colours.begin(), colours.end(), [&](QRgb a, QRgb b) { return counts[a] > counts[b]; });
    if (colours.size() < 2)
        return {-1, -1};
    const QRgb thumb = qGray(colours[0]) > qGray(colours[1]) ? colours[0] : colours[1];
    int top = -1;
    int bottom = -1;
    for (int y = groove.top(); y <= groove.bottom(); ++y)
        if (img.pixel(x, y) == thumb) {
            if (top < 0)
                top = y;
            bottom = y;
        }
    return {top - groove.top(), groove.bottom() - bottom};
}

} // namespace gridtest
