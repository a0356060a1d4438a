// A drop-down list of colours, each entry a swatch and a name: the sixteen standard colours,
// an optional entry for "the default colour" (what a control shows when no colour of its own
// is set), the custom colours chosen so far, and "Custom..." which opens the colour dialog
// (named "ColorDialog"); a cancelled dialog leaves the choice as it was.
// It only shows and picks colours; what a colour means is its owner's business.
#pragma once

#include <QColor>
#include <QComboBox>
#include <QString>

namespace oskra::platform {

class ColorComboBox : public QComboBox
{
    Q_OBJECT

public:
    explicit ColorComboBox(QWidget* parent = nullptr);

    // Adds (or renames) the entry at the top that stands for the default colour; it is shown
    // with the swatch `shownAs` and read back as an invalid QColor.
    void setDefaultEntry(const QString& text, const QColor& shownAs);
    bool hasDefaultEntry() const { return m_hasDefault; }

    // The chosen colour; invalid when the default entry is chosen.
    QColor color() const;
    // Chooses the entry of `color` (an invalid colour chooses the default entry); a colour
    // not in the list is added as a custom entry. Emits colorChanged when the choice changes.
    void setColor(const QColor& color);

    // The name an entry of `color` carries: a standard name or "#RRGGBB".
    static QString colorName(const QColor& color);

signals:
    // The choice changed, by the user or by setColor.
    void colorChanged(const QColor& color);

private:
    int indexOfColor(const QColor& color) const;
    int customIndex() const { return count() - 1; }
    void addColorEntry(int index, const QColor& color, const QString& name);
    void onIndexChanged(int index);

    bool m_hasDefault = false;
    int m_lastIndex = -1;
};

} // namespace oskra::platform
