#include "HaldenKit/Components/WrappedPlainTextLayout.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace HUI {

WrappedPlainTextLayout::WrappedPlainTextLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document), blocks(document->blockCount())
{
}

void WrappedPlainTextLayout::documentChanged(int from, int removed, int added)
{
    QTextDocument *doc = document();
    const int before = std::exchange(blocks, doc->blockCount());
    const QTextBlock block = doc->findBlock(from);
    // A block not laid out yet, or one whose width the layout does not know, goes the ordinary
    // way, as does every change that adds or removes blocks.
    if (before != blocks || !block.isValid() || block.length() == 0
        || doc->defaultTextOption().wrapMode() == QTextOption::NoWrap
        || block.layout()->lineCount() == 0
        || block != doc->findBlock(std::max(0, from + removed + added - 1))) {
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
        return;
    }
    const qreal height = blockBoundingRect(block).height();
    layOut(block);
    if (blockBoundingRect(block).height() == height) {
        emit updateBlock(block);
    } else {
        // The blocks below moved.
        emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
    }
}

void WrappedPlainTextLayout::layOut(const QTextBlock &block)
{
    QTextDocument *doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout *layout = block.layout();
    // Every line of a block is given the same width: the width the text wraps at.
    const qreal width = layout->lineAt(0).width();
    layout->setTextOption(doc->defaultTextOption());
    qreal top = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(width);
        line.setPosition(QPointF(margin, top));
        top += line.height();
        if (line.leading() < 0) {
            top += std::ceil(line.leading());
        }
    }
    layout->endLayout();
    const int lines = doc->lineCount();
    const_cast<QTextBlock &>(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    if (doc->lineCount() != lines) {
        emit documentSizeChanged(documentSize());
    }
}

} // namespace HUI
