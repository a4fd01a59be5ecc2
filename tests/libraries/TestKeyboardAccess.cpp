// Every window of the outside libraries by the keyboard alone: in each of its states (a wizard's
// page, a tab of the project window, a page of Setup's pages tab) every button and every field has
// an access key of its own, that neither another control of the state nor the frame's menu bar
// shares; each dialog opens with the focus on its first control by tab order.
#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QTest>

#include <functional>
#include <string>
#include <vector>

#include "EditingFixture.h"
#include "authoring/windows/w_mdi_frame.h"
#include "libraries/project/uo_project_background.h"
#include "libraries/project/uo_project_files.h"
#include "libraries/project/uo_project_pages.h"
#include "libraries/project/w_proggrp_properties.h"

namespace {

using editing_test::Chooser;
using editing_test::EditingFixture;
using editing_test::Frame;
using runtime::Value;

// The first widget of `window` that the Tab key stops at.
QWidget* firstStop(QWidget* window) {
    for (QWidget* n = window->nextInFocusChain(); n && n != window; n = n->nextInFocusChain())
        if (window->isAncestorOf(n) && (n->focusPolicy() & Qt::TabFocus) && !n->focusProxy() && n->isVisible() &&
            n->isEnabled())
            return n;
    return nullptr;
}

std::string nameOf(const QWidget* w) {
    if (!w) return "<none>";
    return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString());
}

class KeyboardAccessTest : public EditingFixture {
protected:
    void SetUp() override {
        EditingFixture::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        pakomo::register_windows();
        std::vector<std::string> sql = everyTable(1);
        sql[0] = productRow(1, "Alpha", "1.00.00", "Empty");
        executeSql(sql);
        ASSERT_EQ(startService().fnv_retrieve_product_stringtable(1), 1);
    }

    // The state's controls each reached by a key of their own.
    void expectKeys(QWidget* root, const std::string& state, const std::string& outerKeys = {}) {
        core_test::settle();
        EXPECT_EQ(testing_support::missingAccessKeys(root), std::vector<std::string>{}) << "without a key on " << state;
        EXPECT_EQ(testing_support::accessKeyClashes(root, outerKeys), std::vector<std::string>{})
            << "keys shared on " << state;
        // Each label's key, pressed, takes the focus to its field.
        QApplication::setActiveWindow(root->window());
        for (QLabel* label : root->findChildren<QLabel*>()) {
            const QKeySequence key = QKeySequence::mnemonic(label->text());
            if (!label->isVisibleTo(root) || !label->isEnabled() || !label->buddy() || key.isEmpty()) continue;
            QWidget* from = QApplication::focusWidget() ? QApplication::focusWidget() : root;
            QTest::keyClick(from, key[0].key(), key[0].keyboardModifiers());
            QWidget* now = QApplication::focusWidget();
            EXPECT_TRUE(now && (now == label->buddy() || label->buddy()->isAncestorOf(now)))
                << state << ": " << label->text().toStdString() << " took the focus to " << nameOf(now);
        }
    }
    // The dialog has the focus on its first control by tab order.
    void expectFirstFocus(runtime::Window& w, const std::string& state) {
        QWidget* first = firstStop(w.widget());
        QWidget* focus = w.widget()->focusWidget();
        EXPECT_TRUE(first && focus && (focus == first || first->isAncestorOf(focus)))
            << state << " opens with the focus on " << nameOf(focus) << ", not on " << nameOf(first);
    }
};

TEST_P(KeyboardAccessTest, TheWizardsPagesHaveAKeyForEachControl) {
    auto chooser = startWizard("new");
    ASSERT_TRUE(chooser->inv_wizard.isValid());
    pakomo::w_product_wizard& w = *chooser->inv_wizard->iw_wizard;
    expectFirstFocus(w, "the wizard");
    for (int page = 0; page < pakomo::w_product_wizard::page_count; ++page) {
        w.fw_show_page(page);
        expectKeys(w.mainWidget(), "wizard page " + std::to_string(page + 1));
    }
    w.cb_cancel->click();
    core_test::settle();
}

TEST_P(KeyboardAccessTest, TheProjectWindowsTabsAndDialogsHaveAKeyForEachControl) {
    auto frame = runtime::create<pakomo::w_mdi_frame>();
    frame->open();
    core_test::settle();
    auto project = openProject(*frame, 1);
    ASSERT_TRUE(project.isValid());
    const std::string menu = testing_support::menuBarKeys(frame->mainWidget());
    EXPECT_FALSE(menu.empty());
    for (int tab = 1; tab <= project->tab_panes->pageCount(); ++tab) {
        project->tab_panes->selectTab(tab);
        const std::string state = "the tab " + project->tab_panes->tabText(tab);
        auto* pages = dynamic_cast<pakomo::uo_project_pages*>(project->tab_panes->page(tab));
        if (!pages) {
            expectKeys(project->widget(), state, menu);
            continue;
        }
        for (int page = 0; page < pages->ddlb_page->totalItems(); ++page) {
            pages->fu_show_page(page);
            expectKeys(project->widget(), state + ", " + pages->ddlb_page->text(), menu);
        }
    }
    // The component's properties, from the components tab.
    auto* files = dynamic_cast<pakomo::uo_project_files*>(project->findControl("uo_files"));
    ASSERT_NE(files, nullptr);
    project->tab_panes->selectTab(project->tab_panes->indexOf(*files));
    files->tv_project->selectItem(files->tv_project->findItem(runtime::TreeView::Navigation::Root, 0));
    core_test::settle();
    bool opened = false;
    runtime::whenWindowOpen("w_proggrp_properties", [&](runtime::Window& form) {
        opened = true;
        expectFirstFocus(form, "the component's properties");
        expectKeys(form.widget(), "the component's properties");
        form.trigger("ue_cancel");
    });
    files->cb_properties->click();
    core_test::settle();
    EXPECT_TRUE(opened) << "Properties... opened no form";
    // The title of Setup's background window.
    opened = false;
    runtime::whenWindowOpen("w_wmain_setuptext", [&](runtime::Window& form) {
        opened = true;
        expectFirstFocus(form, "the setup text");
        expectKeys(form.widget(), "the setup text");
        form.trigger("ue_cancel");
    });
    project->trigger("ue_wmain_edit_setuptext");
    core_test::settle();
    EXPECT_TRUE(opened) << "no setup text dialog came";
    project->close();
    core_test::settle();
    frame->close();
}

// Tab goes on from every text of several lines that Setup shows, in the wizard and on Setup's
// pages tab, and types no tab into it.
TEST_P(KeyboardAccessTest, TabLeavesTheTextsSetupShows) {
    auto expectLeft = [](runtime::MultiLineEdit& text, const std::string& what) {
        QApplication::setActiveWindow(text.widget()->window());
        text.setText("Text");
        text.setFocus();
        core_test::settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        core_test::settle();
        EXPECT_EQ(text.text(), "Text") << what;
        EXPECT_FALSE(text.hasFocus()) << what << " kept the focus";
    };
    auto chooser = startWizard("new");
    ASSERT_TRUE(chooser->inv_wizard.isValid());
    pakomo::w_product_wizard& w = *chooser->inv_wizard->iw_wizard;
    w.fw_show_page(1);
    expectLeft(*w.mle_lictext, "the wizard's licence text");
    expectLeft(*w.mle_usertext, "the wizard's user page text");
    w.fw_show_page(2);
    expectLeft(*w.mle_finaltext, "the wizard's final text");
    boxes.answer(1);  // the texts typed go with the wizard
    w.cb_cancel->click();
    core_test::settle();

    auto frame = runtime::create<pakomo::w_mdi_frame>();
    frame->open();
    core_test::settle();
    auto project = openProject(*frame, 1);
    ASSERT_TRUE(project.isValid());
    auto* pages = dynamic_cast<pakomo::uo_project_pages*>(project->findControl("uo_pages"));
    ASSERT_NE(pages, nullptr);
    project->tab_panes->selectTab(project->tab_panes->indexOf(*pages));
    pages->fu_show_page(1);
    auto* licence = dynamic_cast<runtime::MultiLineEdit*>(pages->fu_field("WLICAGR.LICTEXT"));
    ASSERT_NE(licence, nullptr);
    expectLeft(*licence, "the licence text of Setup's pages");
    boxes.answer(2);  // not saved
    project->close();
    core_test::settle();
    frame->close();
}

INSTANTIATE_DATABASE_TEST_SUITE_P(KeyboardAccessTest);

}  // namespace
