#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

class QMenu;
class QMenuBar;
class QWidget;

// What the user of one language sees of the window, checked as they read it:
// every text whole in its widget (a label's, a button's, a check box's, a
// group's, a column header's), no menu wider than the screen, no mnemonic
// used twice in one menu or one dialog. Each finding names where it is.
// Beside the checks it gathers the texts shown, so two runs of the same
// scenario in two languages can be compared.
class CFitCheck
{
public:
    // `top` and every visible widget inside it; `mnemonics` also compares the
    // mnemonics of its buttons (Qt's own dialogs are left to Qt).
    void Widgets(QWidget* top, const QString& where, bool mnemonics = true);
    // A menu bar's titles, then each of its menus.
    void MenuBar(QMenuBar* bar, const QString& where);
    // A menu and its submenus, each shown while it is looked at.
    void Menu(QMenu* menu, const QString& where);

    const QStringList& Failures() const { return m_failures; }
    const QSet<QString>& Texts() const { return m_texts; }

private:
    void Fail(const QString& where, const QString& what);
    void Note(const QString& text);
    void Mnemonics(const QStringList& texts, const QString& where);

    QStringList m_failures;
    QSet<QString> m_texts;
};
