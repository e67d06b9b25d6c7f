#include "window/conclusionlabel.h"

#include "engine/texts/crlf.h"
#include "window/platform/announce.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextOption>

TConclusionLabel::TConclusionLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setAccessibleName(OneLine(text));
}

// Each CR LF starts a paragraph; a paragraph wraps at the label's width, between words or, in
// Japanese, between characters, as the label itself would wrap it.
TConclusionLabel::Layout TConclusionLabel::layout() const {
    Layout result;
    const QRect box = contentsRect();
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    for (const QString& paragraph : text().split(QLatin1String(meandiff::CrLf))) {
        auto textLayout = std::make_unique<QTextLayout>(paragraph, font());
        textLayout->setTextOption(option);
        textLayout->beginLayout();
        for (QTextLine line = textLayout->createLine(); line.isValid(); line = textLayout->createLine()) {
            line.setLineWidth(box.width());
            line.setPosition(QPointF(0, y));
            y += LineHeight;
            ++result.lines;
        }
        textLayout->endLayout();
        result.paragraphs.push_back(std::move(textLayout));
    }
    // Centred on the glyphs' boxes: the last line reaches its font's ascent and descent below its top.
    const QFontMetricsF metrics(font());
    const qreal height = y - LineHeight + metrics.ascent() + metrics.descent();
    result.offset = QPointF(box.left(), box.top() + (box.height() - height) / 2);
    return result;
}

int TConclusionLabel::lineCount() const { return layout().lines; }

QRectF TConclusionLabel::textRect() const {
    const Layout l = layout();
    QRectF rect;
    for (const auto& paragraph : l.paragraphs) {
        for (int i = 0; i < paragraph->lineCount(); ++i) {
            const QTextLine line = paragraph->lineAt(i);
            // The glyphs reach from the line's top to its ascent plus descent below it.
            rect |= QRectF(line.position() + l.offset,
                           QSizeF(line.naturalTextWidth(), line.ascent() + line.descent()));
        }
    }
    return rect;
}

void TConclusionLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const Layout l = layout();
    for (const auto& paragraph : l.paragraphs)
        paragraph->draw(&painter, l.offset);
}
