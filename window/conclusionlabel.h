#pragma once

#include <QLabel>
#include <QRectF>
#include <QTextLayout>

#include <memory>
#include <vector>

// The conclusion: a label of fixed size whose text is word-wrapped, vertically centred and laid out
// with its lines 12 pixels apart, the height of the window's 12-pixel font, so that the longest
// conclusions (eight lines) fit the label as they do in the layout's own font. A Gothic font's
// natural line spacing would need about 14 pixels a line and cut the first and last lines. The text
// stays the label's plain text, for the clipboard and for screen readers.
class TConclusionLabel : public QLabel {
public:
    static constexpr int LineHeight = 12;

    TConclusionLabel(const QString& text, QWidget* parent);

    // The lines as they are painted, and the rectangle the glyphs' boxes take, in the label's
    // coordinates.
    int lineCount() const;
    QRectF textRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Layout {
        std::vector<std::unique_ptr<QTextLayout>> paragraphs;
        int lines = 0;
        QPointF offset; // where the first line's top-left goes
    };
    Layout layout() const;
};
