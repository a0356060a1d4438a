// The editor font dialog; see FontChoice.h. Qt's own font dialog has no option to leave out
// the style list, so the style caption, its list (the caption's buddy) and the edit above the
// list (whose focus proxy the list is) are hidden. A dialog laid out otherwise keeps its
// style choice.
#include "routineeditor/options/FontChoice.h"

#include <QFontDialog>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>

namespace oskra::routineeditor {

namespace {

void hideStyleChoice(QFontDialog& dialog)
{
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        QString caption = label->text();
        caption.remove(QLatin1Char('&'));
        if (caption.compare(QLatin1String("Font style"), Qt::CaseInsensitive) != 0)
            continue;
        QWidget* list = label->buddy();
        if (list == nullptr)
            continue;
        for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
            if (edit->focusProxy() == list)
                edit->hide();
        }
        list->hide();
        label->hide();
    }
}

} // namespace

std::optional<QFont> chooseEditorFont(QWidget* parent, const QFont& initial)
{
    QFontDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    // A family that is not installed would leave the dialog on the first style of whatever
    // family it falls back to (an oblique one, say); the family actually drawn keeps the
    // style of the initial font.
    QFont start = initial;
    start.setFamily(QFontInfo(initial).family());
    dialog.setCurrentFont(start);
    hideStyleChoice(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

} // namespace oskra::routineeditor
