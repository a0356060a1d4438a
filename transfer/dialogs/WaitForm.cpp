// WaitForm.h.
#include "transfer/dialogs/WaitForm.h"

#include "platform/ByteText.h"
#include "platform/MessageBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace oskra::transfer {

namespace {

// The bar counts in thousandths so that files beyond the int range still fit.
constexpr int BarSteps = 1000;

// Units and decimal separator follow the default locale, so 1536 bytes reads "1.50 KiB" in an
// English one.
QString sizeText(std::uint64_t bytes)
{
    return QLocale().formattedDataSize(static_cast<qint64>(bytes));
}

} // namespace

TWaitForm::TWaitForm(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint)
{
    setObjectName("WaitForm");
    setWindowTitle("Data Transfer");
    setModal(false);
    auto* picture = new QLabel(this);
    picture->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(32, 32));
    Label1 = new QLabel(this);
    Label1->setObjectName("Label1");
    Label1->setWordWrap(true);
    Label1->setMinimumWidth(320);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName("pbProgress");
    // An empty range makes the bar move without a value until ShowProgress learns a total.
    pbProgress->setRange(0, 0);
    pbProgress->setTextVisible(false);
    lblFigures = new QLabel(this);
    lblFigures->setObjectName("lblFigures");
    Button1 = new QPushButton("&Cancel", this);
    Button1->setObjectName("Button1");

    auto* top = new QHBoxLayout;
    top->addWidget(picture, 0, Qt::AlignTop);
    top->addWidget(Label1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblFigures, 1);
    bottom->addWidget(Button1);
    auto* column = new QVBoxLayout(this);
    column->addLayout(top);
    column->addWidget(pbProgress);
    column->addLayout(bottom);
    connect(Button1, &QPushButton::clicked, this, &TWaitForm::Button1Click);
}

// Only raises the flag and leaves the window up. Nothing in this class lowers it again, so a form
// that is reused still counts as cancelled.
void TWaitForm::Button1Click()
{
    Cancelled = true;
}

// QDialog calls this on Esc. The base version is not called because it would hide the window while
// the transfer is still running.
void TWaitForm::reject()
{
    Button1Click();
}

void TWaitForm::closeEvent(QCloseEvent* event)
{
    // Closing the window is Cancel; the loop that owns it hides it.
    Button1Click();
    event->ignore();
}

void TWaitForm::ShowProgress(const TransferProgress& p)
{
    // A byte total wins over an item count. Testing for non-zero also keeps both divisions below
    // from dividing by zero.
    if (p.bytesTotal) {
        pbProgress->setRange(0, BarSteps);
        // Multiplying before dividing keeps the fraction: 512 of 2048 bytes gives 512 * 1000 /
        // 2048 = 250. The clamp holds the bar at 1000 if more bytes are reported than the total.
        pbProgress->setValue(static_cast<int>(std::min<std::uint64_t>(p.bytesDone, p.bytesTotal) *
                                              BarSteps / p.bytesTotal));
        QString text = sizeText(p.bytesDone) + " of " + sizeText(p.bytesTotal);
        if (p.itemsDone)
            text += ", " + QString::number(p.itemsDone) + " items";
        lblFigures->setText(text);
    } else if (p.itemsKnown) {
        pbProgress->setRange(0, BarSteps);
        // Same scaling for items, so 3 of 8 gives 375. The clamp covers only the bar; the label
        // shows the count as reported.
        pbProgress->setValue(
            static_cast<int>(std::min(p.itemsDone, p.itemsKnown) * BarSteps / p.itemsKnown));
        lblFigures->setText(QString::number(p.itemsDone) + " of " + QString::number(p.itemsKnown));
    } else {
        pbProgress->setRange(0, 0);
        lblFigures->setText(QString::number(p.itemsDone) + " items");
    }
}

bool TWaitMonitor::cancelled()
{
    // Events run before the flag is read, so a waiting click on Cancel counts in this same check.
    // This dispatches events for the whole application, not just this window.
    QApplication::processEvents();
    return m_form && m_form->Cancelled;
}

void TWaitMonitor::progress(const TransferProgress& p)
{
    if (m_form)
        m_form->ShowProgress(p);
}

OverwriteAnswer TWaitMonitor::askOverwrite(const std::string& question)
{
    return AskOverwriteBox(m_parent, question);
}

OverwriteAnswer AskOverwriteBox(QWidget* parent, const std::string& question)
{
    const int answer = platform::showMessage(
        parent, parent ? parent->window()->windowTitle() : platform::applicationTitle(),
        platform::toQString(question), QMessageBox::Question,
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    if (answer == QMessageBox::Yes)
        return OverwriteAnswer::Yes;
    if (answer == QMessageBox::No)
        return OverwriteAnswer::No;
    // Any answer besides Yes and No ends up as Cancel.
    return OverwriteAnswer::Cancel;
}

} // namespace oskra::transfer
