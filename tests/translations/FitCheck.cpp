#include "tests/translations/FitCheck.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QStyleOptionToolButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>

namespace {

// The mnemonic of a text, lower case; null for none.
QChar MnemonicOf(const QString& text)
{
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != QLatin1Char('&'))
            continue;
        if (text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        return text[i + 1].toLower();
    }
    return {};
}

QString Shown(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Whether a widget belongs to one of Qt's own dialogs or standard buttons,
// whose texts are Qt's to translate.
bool IsQtsOwn(const QWidget* widget)
{
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (qobject_cast<const QFileDialog*>(at))
            return true;
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        if (const auto* box = qobject_cast<const QDialogButtonBox*>(button->parentWidget()))
            return box->standardButton(const_cast<QAbstractButton*>(button)) !=
                   QDialogButtonBox::NoButton;
    return false;
}

} // namespace

void CFitCheck::Fail(const QString& where, const QString& what)
{
    m_failures << where + QStringLiteral(": ") + what;
}

void CFitCheck::Note(const QString& text)
{
    if (!text.trimmed().isEmpty())
        m_texts.insert(text);
}

void CFitCheck::Mnemonics(const QStringList& texts, const QString& where)
{
    QHash<QChar, QString> seen;
    for (const QString& text : texts) {
        const QChar letter = MnemonicOf(text);
        if (letter.isNull())
            continue;
        if (seen.contains(letter))
            Fail(where, QStringLiteral("the mnemonic %1 of \"%2\" is also that of \"%3\"")
                            .arg(letter, text, seen.value(letter)));
        else
            seen.insert(letter, text);
    }
}

void CFitCheck::Widgets(QWidget* top, const QString& where, bool mnemonics)
{
    QList<QWidget*> widgets = top->findChildren<QWidget*>();
    widgets.prepend(top);
    Note(top->windowTitle());
    QStringList buttons;
    for (QWidget* widget : std::as_const(widgets)) {
        if (!widget->isVisible())
            continue;
        const bool qts = IsQtsOwn(widget);
        const QString name =
            where + QStringLiteral(" > ") + QLatin1String(widget->metaObject()->className());
        if (!qts) {
            Note(widget->accessibleName());
            Note(widget->accessibleDescription());
            Note(widget->toolTip());
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty() || !label->pixmap().isNull())
                continue;
            if (!qts)
                Note(label->text());
            const QString at = name + QStringLiteral(" \"") + label->text() + QLatin1Char('"');
            if (label->wordWrap()) {
                if (label->heightForWidth(label->width()) > label->height())
                    Fail(at, QStringLiteral("needs %1 pixels of height, has %2")
                                 .arg(label->heightForWidth(label->width()))
                                 .arg(label->height()));
            } else if (label->sizeHint().width() > label->width() ||
                       label->sizeHint().height() > label->height()) {
                Fail(at, QStringLiteral("needs %1x%2, has %3x%4")
                             .arg(label->sizeHint().width())
                             .arg(label->sizeHint().height())
                             .arg(label->width())
                             .arg(label->height()));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (button->text().isEmpty())
                continue;
            if (!qts)
                Note(button->text());
            buttons << button->text();
            const int needed = button->fontMetrics().horizontalAdvance(Shown(button->text()));
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            int room = 0;
            if (qobject_cast<QCheckBox*>(button) || qobject_cast<QRadioButton*>(button)) {
                option.rect = button->rect();
                room = button->style()
                           ->subElementRect(QStyle::SE_CheckBoxContents, &option, button)
                           .width();
            } else if (auto* push = qobject_cast<QPushButton*>(button)) {
                option.rect = push->rect();
                room = push->style()
                           ->subElementRect(QStyle::SE_PushButtonContents, &option, push)
                           .width();
                if (!push->icon().isNull())
                    room -= push->iconSize().width() + 4;
            } else if (auto* tool = qobject_cast<QToolButton*>(button)) {
                // The part of the button beside a drop-down's arrow, inside
                // its frame, where the style draws the text.
                QStyleOptionToolButton toolOption;
                toolOption.initFrom(tool);
                toolOption.subControls = QStyle::SC_ToolButton;
                if (tool->popupMode() == QToolButton::MenuButtonPopup)
                    toolOption.features =
                        QStyleOptionToolButton::MenuButtonPopup | QStyleOptionToolButton::HasMenu;
                const int frame =
                    tool->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &toolOption, tool);
                room = tool->style()
                           ->subControlRect(QStyle::CC_ToolButton, &toolOption,
                                            QStyle::SC_ToolButton, tool)
                           .width() -
                       2 * frame;
            }
            if (needed > room)
                Fail(name + QStringLiteral(" \"") + button->text() + QLatin1Char('"'),
                     QStringLiteral("its text needs %1 pixels, has %2").arg(needed).arg(room));
        } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
            Note(group->title());
            QStyleOptionGroupBox option;
            option.initFrom(group);
            option.text = group->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect title = group->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                               QStyle::SC_GroupBoxLabel, group);
            if (title.right() > group->rect().right())
                Fail(name + QStringLiteral(" \"") + group->title() + QLatin1Char('"'),
                     QStringLiteral("its title is wider than the group"));
        } else if (auto* header = qobject_cast<QHeaderView*>(widget); header && !qts) {
            const int margin =
                header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
            for (int i = 0; i < header->count(); ++i) {
                if (header->isSectionHidden(i))
                    continue;
                const QString text =
                    header->model()->headerData(i, header->orientation()).toString();
                Note(text);
                const int needed = header->fontMetrics().horizontalAdvance(text) + 2 * margin;
                if (needed > header->sectionSize(i))
                    Fail(name + QStringLiteral(" \"") + text + QLatin1Char('"'),
                         QStringLiteral("the column needs %1 pixels, has %2")
                             .arg(needed)
                             .arg(header->sectionSize(i)));
            }
        }
    }
    if (mnemonics)
        Mnemonics(buttons, where);
}

void CFitCheck::MenuBar(QMenuBar* bar, const QString& where)
{
    QStringList titles;
    for (QAction* action : bar->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        titles << action->text();
        Note(action->text());
    }
    Mnemonics(titles, where);
    for (QAction* action : bar->actions())
        if (action->menu())
            Menu(action->menu(), where + QStringLiteral(" > ") + Shown(action->text()));
}

void CFitCheck::Menu(QMenu* menu, const QString& where)
{
    menu->popup(QPoint(0, 0));
    (void)QTest::qWaitForWindowExposed(menu);
    Note(menu->title());
    QStringList texts;
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        texts << action->text();
        Note(action->text());
        Note(action->toolTip());
        Note(action->statusTip());
        // An item is as wide as the widest: none is ever cut short, unless
        // the menu would be wider than the screen.
        const int needed = menu->fontMetrics().horizontalAdvance(Shown(action->text()));
        if (menu->actionGeometry(action).width() < needed)
            Fail(where + QStringLiteral(" > ") + Shown(action->text()),
                 QStringLiteral("the item is narrower than its text"));
    }
    const QScreen* screen = menu->screen() ? menu->screen() : QGuiApplication::primaryScreen();
    if (menu->sizeHint().width() > screen->availableGeometry().width())
        Fail(where, QStringLiteral("the menu is wider than the screen"));
    Mnemonics(texts, where);
    menu->hide();
    for (QAction* action : menu->actions())
        if (action->menu())
            Menu(action->menu(), where + QStringLiteral(" > ") + Shown(action->text()));
}
