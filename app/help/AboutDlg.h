#pragma once

#include <QDialog>
#include <QIcon>
#include <QPixmap>

class QFrame;
class QLabel;
class QPushButton;

// The program's icon, drawn from its picture at the usual sizes.
QIcon KinApplicationIcon();
// The program's picture, side x side device-independent pixels at the given
// device pixel ratio.
QPixmap KinPicture(int side, qreal devicePixelRatio = 1.0);

// The modal About box: the picture in a sunken frame, the version line and OK;
// in another language than English, a line under the version says the help
// is in English.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CAboutDlg(QWidget* parent = nullptr);

    static void ShowAbout(QWidget* parent);

    QFrame* PictureFrame() const { return m_pictureFrame; }
    QLabel* Picture() const { return m_picture; }
    QLabel* VersionLine() const { return m_versionLine; }
    // Null in English.
    QLabel* LanguageLine() const { return m_languageLine; }
    QPushButton* OkButton() const { return m_ok; }

private:
    QFrame* m_pictureFrame = nullptr;
    QLabel* m_picture = nullptr;
    QLabel* m_versionLine = nullptr;
    QLabel* m_languageLine = nullptr;
    QPushButton* m_ok = nullptr;
};
