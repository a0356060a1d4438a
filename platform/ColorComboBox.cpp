// The colour drop-down list; see ColorComboBox.h. Entries keep their colour in the item data
// (an invalid QColor for the default entry, nothing for "Custom..."), so the list is the
// only state besides the index last chosen, which "Custom..." returns to when the colour
// dialog is cancelled.
#include "platform/ColorComboBox.h"

#include <QColorDialog>
#include <QIcon>
#include <QPixmap>

namespace oskra::platform {

namespace {

struct NamedColor
{
    const char* name;
    QRgb rgb;
};

// The sixteen colours every colour list of the desktop offers, in their usual order.
constexpr NamedColor kStandardColors[] = {
    {"Black", 0x000000},  {"Maroon", 0x800000},  {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},   {"Purple", 0x800080},  {"Teal", 0x008080},  {"Gray", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},     {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},   {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF},  {"White", 0xFFFFFF},
};

constexpr int kColorRole = Qt::UserRole;

QIcon swatch(const QColor& color)
{
    QPixmap pixmap(16, 12);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return QIcon(pixmap);
}

} // namespace

ColorComboBox::ColorComboBox(QWidget* parent) : QComboBox(parent)
{
    for (const NamedColor& named : kStandardColors)
        addColorEntry(count(), QColor::fromRgb(named.rgb), QString::fromLatin1(named.name));
    addItem(tr("Custom..."));
    setCurrentIndex(0);
    m_lastIndex = 0;
    connect(this, &QComboBox::currentIndexChanged, this, &ColorComboBox::onIndexChanged);
}

QString ColorComboBox::colorName(const QColor& color)
{
    for (const NamedColor& named : kStandardColors) {
        if (color.rgb() == QColor::fromRgb(named.rgb).rgb())
            return QString::fromLatin1(named.name);
    }
    return color.name(QColor::HexRgb).toUpper();
}

void ColorComboBox::addColorEntry(int index, const QColor& color, const QString& name)
{
    insertItem(index, swatch(color), name, QVariant::fromValue(color));
}

void ColorComboBox::setDefaultEntry(const QString& text, const QColor& shownAs)
{
    const QSignalBlocker blocker(this);
    if (m_hasDefault) {
        setItemText(0, text);
        setItemIcon(0, swatch(shownAs));
        return;
    }
    insertItem(0, swatch(shownAs), text, QVariant::fromValue(QColor()));
    m_hasDefault = true;
    m_lastIndex = currentIndex();
}

QColor ColorComboBox::color() const
{
    const QVariant data = currentData(kColorRole);
    return data.isValid() ? data.value<QColor>() : QColor();
}

int ColorComboBox::indexOfColor(const QColor& color) const
{
    for (int i = 0; i < customIndex(); ++i) {
        const QColor entry = itemData(i, kColorRole).value<QColor>();
        if (!color.isValid() ? !entry.isValid() : entry.isValid() && entry.rgb() == color.rgb())
            return i;
    }
    return -1;
}

void ColorComboBox::setColor(const QColor& color)
{
    if (!color.isValid() && !m_hasDefault)
        return;
    int index = indexOfColor(color);
    if (index < 0) {
        index = customIndex();
        addColorEntry(index, color, colorName(color));
    }
    setCurrentIndex(index);
}

void ColorComboBox::onIndexChanged(int index)
{
    if (index < 0)
        return;
    if (index == customIndex()) {
        // Back to the previous entry first, so a cancelled dialog leaves the choice as it was.
        const QColor previous = itemData(m_lastIndex, kColorRole).value<QColor>();
        {
            const QSignalBlocker blocker(this);
            setCurrentIndex(m_lastIndex);
        }
        QColorDialog dialog(previous.isValid() ? previous : QColor(Qt::black), this);
        dialog.setObjectName(QStringLiteral("ColorDialog"));
        dialog.setWindowTitle(tr("Color"));
        const QColor chosen =
            dialog.exec() == QDialog::Accepted ? dialog.selectedColor() : QColor();
        if (chosen.isValid())
            setColor(chosen);
        return;
    }
    m_lastIndex = index;
    emit colorChanged(color());
}

} // namespace oskra::platform
