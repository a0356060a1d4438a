// The editor font dialog; see FontChoice.h. Qt's own font dialog has no option to leave out
// the style list, so the style caption, its edit and its list are hidden; the edit leads to
// the list through its focus proxy. A dialog laid out otherwise keeps its style choice.
#include "routineeditor/options/FontChoice.h"

#include <QFontDialog>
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
        if (QWidget* edit = label->buddy()) {
            if (QWidget* list = edit->focusProxy())
                list->hide();
            edit->hide();
        }
        label->hide();
    }
}

} // namespace

std::optional<QFont> chooseEditorFont(QWidget* parent, const QFont& initial)
{
    QFontDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("FontDialog"));
    dialog.setOptions(QFontDialog::MonospacedFonts | QFontDialog::DontUseNativeDialog);
    dialog.setCurrentFont(initial);
    hideStyleChoice(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.selectedFont();
}

} // namespace oskra::routineeditor
