/*
 * Exercises the gallery's page registry: listing names, adding a page, replacing it under the same
 * name and creating pages.
 */
#include "GalleryTestSupport.h"

#include <QLabel>

TEST(GalleryPages, RegisteredPagesAreListedCreatedAndReplacedByName)
{
    const QStringList before = HUI::Gallery::pageNames();
    ASSERT_FALSE(before.isEmpty());
    EXPECT_EQ(before.first(), QStringLiteral("components"));

    HUI::Gallery::addPage(
        QStringLiteral("test.window"), [] { return new QLabel("one"); }, false);
    // The same name again: the later factory takes over without a second entry, so the page
    // created below reads "two".
    HUI::Gallery::addPage(
        QStringLiteral("test.window"), [] { return new QLabel("two"); }, false);
    EXPECT_EQ(HUI::Gallery::pageNames().count(QStringLiteral("test.window")), 1);
    // The last argument, false, keeps the page out of the rendered list only.
    EXPECT_FALSE(HUI::Gallery::pageNames(true).contains(QStringLiteral("test.window")));
    std::unique_ptr<QWidget> page(HUI::Gallery::createPage(QStringLiteral("test.window")));
    ASSERT_NE(page, nullptr);
    // The cast is unchecked; it holds because both factories above make a QLabel.
    EXPECT_EQ(static_cast<QLabel *>(page.get())->text(), QStringLiteral("two"));
    EXPECT_EQ(HUI::Gallery::createPage(QStringLiteral("no such page")), nullptr);

    std::unique_ptr<QWidget> components(HUI::Gallery::createPage(QStringLiteral("components")));
    EXPECT_NE(qobject_cast<HUI::Gallery *>(components.get()), nullptr);
}
