/*
 * Builds the whole dialog in its constructor: the widgets first, then one vertical layout from top
 * to bottom. Both support links come from a local lambda that makes a label and hands a click on
 * it to platform::openDocument, and the OK button closes the dialog through accept.
 */
#include "controlcenter/AboutBox.h"

#include "controlcenter/NodeImages.h"
#include "platform/Shell.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace oskra::controlcenter {

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent)
{
    setObjectName("AboutBox");
    setWindowTitle("About Oskra Control Center");
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* picture = new QLabel(this);
    picture->setPixmap(NodeImageIcon(NodeImage::DatabaseList).pixmap(48, 48));
    auto* title = new QLabel("<b>Oskra Control Center</b>", this);
    auto* version = new QLabel(QString("Version %1").arg(ControlCenterVersion), this);
    version->setObjectName("lblVersion");
    auto link = [this](const char* name, const QString& url, const QString& text) {
        auto* label = new QLabel(QString("<a href=\"%1\">%2</a>").arg(url, text), this);
        label->setObjectName(name);
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        // QLabel emits linkActivated only while its openExternalLinks property is off, which is
        // the default, so the click reaches this handler.
        connect(label, &QLabel::linkActivated, this,
                [](const QString& target) { platform::openDocument(target); });
        return label;
    };
    // "mailto:" has seven characters, so mid(7) leaves the bare address to display, while the link
    // target keeps the scheme.
    const QString mail = QString(SupportMail).mid(7);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    layout->addWidget(title, 0, Qt::AlignHCenter);
    layout->addWidget(version, 0, Qt::AlignHCenter);
    layout->addWidget(link("lblMail", SupportMail, mail), 0, Qt::AlignHCenter);
    layout->addWidget(link("lblSite", SupportSite, SupportSite), 0, Qt::AlignHCenter);
    layout->addWidget(buttons);
    // Fixes the dialog at the layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace oskra::controlcenter
