#include "app/help/HelpPage.h"

#include "app/help/HelpWindow.h"
#include "widgets/AccessibleEvents.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>
#include <QVBoxLayout>
#include <QWindow>

namespace {

class CHelpPageAccessible;

// One link of the page shown. It stands for the link at its place in the
// page's list, for as long as that list lasts.
class CHelpLinkAccessible final : public QAccessibleInterface, public QAccessibleActionInterface
{
public:
    CHelpLinkAccessible(CHelpPage* page, int link, int generation)
        : m_page(page), m_link(link), m_generation(generation)
    {
    }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_page ? m_page->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override
    {
        return m_page ? QAccessible::queryAccessibleInterface(m_page.data()) : nullptr;
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}
    QAccessible::Role role() const override { return QAccessible::Link; }

    QString text(QAccessible::Text t) const override
    {
        if (!isValid())
            return {};
        if (t == QAccessible::Name)
            return Link().text.simplified();
        if (t == QAccessible::Description)
            return Link().href;
        return {};
    }

    QRect rect() const override { return isValid() ? Browser()->LinkRect(m_link) : QRect(); }

    QAccessible::State state() const override
    {
        QAccessible::State st;
        if (!isValid())
            return st;
        st.linked = true;
        st.focusable = true;
        st.focused = Browser()->FocusedLink() == m_link;
        return st;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override
    {
        if (name == pressAction() && isValid())
            Browser()->FollowLink(m_link);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        return name == pressAction() ? QStringList{QStringLiteral("Return")} : QStringList{};
    }

private:
    CHelpBrowser* Browser() const { return m_page->Browser(); }
    const CHelpBrowser::SLink& Link() const { return Browser()->Links()[m_link]; }

    QPointer<CHelpPage> m_page;
    int m_link;
    int m_generation;
};

// The page: the browser first, as Qt makes it, then the links in page order.
class CHelpPageAccessible final : public QAccessibleWidget
{
public:
    explicit CHelpPageAccessible(CHelpPage* page) : QAccessibleWidget(page, QAccessible::Grouping)
    {
        QObject::connect(page->Browser(), &CHelpBrowser::linksChanged, page, [this] { Forget(); });
    }
    ~CHelpPageAccessible() override { Forget(); }

    int Generation() const { return m_generation; }

    int childCount() const override { return 1 + int(Page()->Browser()->Links().size()); }

    QAccessibleInterface* child(int index) const override
    {
        if (index == 0)
            return QAccessible::queryAccessibleInterface(Page()->Browser());
        return Link(index - 1);
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        if (!child)
            return -1;
        if (child->object() == Page()->Browser())
            return 0;
        for (auto at = m_links.cbegin(); at != m_links.cend(); ++at)
            if (QAccessible::accessibleInterface(at.value()) == child)
                return 1 + at.key();
        return -1;
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name ? Page()->Browser()->accessibleName() : QString();
    }

    QAccessibleInterface* Link(int link) const
    {
        if (link < 0 || link >= Page()->Browser()->Links().size())
            return nullptr;
        const auto found = m_links.constFind(link);
        if (found != m_links.cend())
            return QAccessible::accessibleInterface(*found);
        const QAccessible::Id id = QAccessible::registerAccessibleInterface(
            new CHelpLinkAccessible(Page(), link, m_generation));
        m_links.insert(link, id);
        return QAccessible::accessibleInterface(id);
    }

private:
    CHelpPage* Page() const { return static_cast<CHelpPage*>(widget()); }

    void Forget()
    {
        for (const QAccessible::Id id : std::as_const(m_links))
            QAccessible::deleteAccessibleInterface(id);
        m_links.clear();
        ++m_generation;
    }

    mutable QHash<int, QAccessible::Id> m_links;
    int m_generation = 0;
};

bool CHelpLinkAccessible::isValid() const
{
    if (!m_page)
        return false;
    const auto* page =
        dynamic_cast<CHelpPageAccessible*>(QAccessible::queryAccessibleInterface(m_page.data()));
    return page && page->Generation() == m_generation && m_link < Browser()->Links().size();
}

QAccessibleInterface* HelpPageFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CHelpPage") && object && object->isWidgetType())
        return new CHelpPageAccessible(static_cast<CHelpPage*>(object));
    return nullptr;
}

} // namespace

CHelpPage::CHelpPage(CHelpBrowser* browser, QWidget* parent) : QWidget(parent), m_browser(browser)
{
    static const bool installed = [] {
        QAccessible::installFactory(HelpPageFactory);
        return true;
    }();
    (void)installed;
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    connect(browser, &CHelpBrowser::linkFocused, this, [this](int link) {
        if (!AccessibilityListens())
            return;
        auto* page =
            dynamic_cast<CHelpPageAccessible*>(QAccessible::queryAccessibleInterface(this));
        if (QAccessibleInterface* iface = page ? page->Link(link) : nullptr) {
            QAccessibleEvent event(iface, QAccessible::Focus);
            SendAccessibleEvent(event);
        }
    });
}
