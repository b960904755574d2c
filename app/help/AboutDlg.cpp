#include "app/help/AboutDlg.h"

#include "widgets/DialogUnits.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("About Kin"));
    setWindowIcon(KinApplicationIcon());
    setModal(true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    const CDialogUnits du(fontMetrics());
    setFixedSize(du.X(280), du.Y(124));

    m_pictureFrame = new QFrame(this);
    m_pictureFrame->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pictureFrame->setLineWidth(1);
    m_pictureFrame->setGeometry(du.Rect(10, 10, 80, 80));

    // The picture is square at the frame's larger side, so the shorter side
    // cuts it evenly at both edges.
    const QRect client = m_pictureFrame->contentsRect();
    const int side = qMax(client.width(), client.height());
    m_picture = new QLabel(m_pictureFrame);
    m_picture->setGeometry(client);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setPixmap(KinPicture(side, devicePixelRatioF()));
    m_picture->setAccessibleName(tr("Kin"));

    m_versionLine = new QLabel(tr("Kin 1.0"), this);
    m_versionLine->setTextFormat(Qt::PlainText);
    m_versionLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_versionLine->setGeometry(du.Rect(100, 10, 170, 8));

    // The help pages are English in every language; the line says so where
    // the window is not. Its text is translated exactly when the window is.
    const char* helpInEnglish = QT_TR_NOOP("Help in English");
    const QString language = tr(helpInEnglish);
    if (language != QLatin1String(helpInEnglish)) {
        m_languageLine = new QLabel(language, this);
        m_languageLine->setTextFormat(Qt::PlainText);
        m_languageLine->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_languageLine->setWordWrap(true);
        m_languageLine->setGeometry(du.Rect(100, 24, 170, 16));
    }

    m_ok = new QPushButton(tr("OK"), this);
    m_ok->setGeometry(du.Rect(112, 100, 56, 14));
    m_ok->setDefault(true);
    m_ok->setFocus();
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::ShowAbout(QWidget* parent)
{
    CAboutDlg dialog(parent);
    dialog.exec();
}
