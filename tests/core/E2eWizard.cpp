// The product wizard as the publisher works it, by real keys and clicks: reworking a product, its
// Cancel, Escape and the close box (Alt+F4) ask before they throw edits away, No keeping the wizard
// with the edit and Yes saving nothing; a page's preview shows a string variable typed on a later
// page by its value, as Setup will, before anything is saved; and a new product's registry entry
// typed on its last page is built and installed by Setup.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QImage>
#include <QPoint>
#include <functional>
#include <string>

#include "core/AuthoringProcess.h"
#include "platform/Machine.h"
#include "platform/Registry.h"
#include "setup/ProcessDriver.h"

namespace {

using e2e_test::AuthoringProcess;

// Places in the wizard's client area.
const QPoint CancelButton(673, 362);
const QPoint LicenceText(300, 150);
const QPoint LicencePreview(479, 101);
const QPoint VariableList(200, 150);

class WizardProcess : public AuthoringProcess {
protected:
    WizardProcess() { artefacts = "wizard-process"; }

    // The example product reworked: chosen in the chooser, then Ctrl+W.
    std::string rework(const std::string& name) {
        settle();
        ui.focus(frame);
        ui.click(frame, e2e_test::chooserItem(0));
        settle();
        ui.keys("ctrl+w");
        const std::string wizard = ui.waitFor("Product wizard - " + name, 20);
        EXPECT_FALSE(wizard.empty()) << "Ctrl+W opened no wizard on " << name << "\n" << ui.transcript;
        if (!wizard.empty()) {
            EXPECT_TRUE(ui.waitActive(wizard));
        }
        return wizard;
    }
    std::string prodname() {
        const runtime::SqlRow row = query("SELECT PRODNAME FROM PRODUCT WHERE ID = 1");
        return row.empty() ? "<no row>" : row[0].value_or("<null>");
    }
    // Another page, once the wizard has finished drawing it.
    void page(const std::string& wizard, const char* key, int times = 1) {
        for (int i = 0; i < times; ++i) {
            QImage before = ui.screenshot(wizard);
            ui.keys(key);
            ASSERT_TRUE(changed(wizard, before)) << key << " showed no other page";
            settle(wizard);
        }
    }
    // The licence preview as it shows now, closed by its OK.
    QImage licencePreview(const std::string& wizard, const std::string& shot) {
        ui.click(wizard, LicencePreview);
        const std::string preview = ui.waitFor("Preview: License-agreement", 15);
        EXPECT_FALSE(preview.empty()) << "Preview opened nothing\n" << ui.transcript;
        if (preview.empty()) return {};
        EXPECT_TRUE(ui.waitActive(preview));
        settle(preview);
        QImage shown = keep(preview, shot);
        ui.keys("Return");
        EXPECT_TRUE(ui.waitGone("Preview: License-agreement"));
        EXPECT_TRUE(ui.waitActive(wizard));
        return shown;
    }
};

// However the reworking wizard is left with an edit, it asks first: No keeps the wizard and the edit
// (which Finish then saves), Yes leaves it with nothing saved; left without an edit, it asks nothing.
TEST_F(WizardProcess, LeavingAReworkedProductAsksBeforeItsEditsAreThrownAway) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    struct Leave {
        const char* how;
        std::function<void(const std::string&)> act;
    };
    const Leave leaves[] = {
        {"cancel", [&](const std::string& w) { ui.click(w, CancelButton); }},
        {"escape", [&](const std::string&) { ui.keys("Escape"); }},
        {"closebox", [&](const std::string&) { ui.keys("alt+F4"); }},
    };

    // Answered No each way: the wizard stays with the edit.
    std::string wizard = rework("Hello");
    ASSERT_FALSE(wizard.empty());
    ui.keys("ctrl+a");
    ui.type("Hullo");
    keep(wizard, "01-edited");
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.how);
        l.act(wizard);
        const std::string box = ui.waitFor("Product wizard", 15);
        ASSERT_FALSE(box.empty()) << "the edit was thrown away without a question\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(box));
        keep(box, std::string("02-asked-") + l.how);
        ui.keys("alt+n");
        ASSERT_TRUE(ui.waitGone("Product wizard"));
        EXPECT_TRUE(ui.exists("Product wizard - Hello")) << "No left the wizard";
        ASSERT_TRUE(ui.waitActive(wizard));
    }
    EXPECT_EQ(prodname(), "Hello");
    // The edit is still there: Finish saves it.
    ui.keys("alt+f");
    ASSERT_TRUE(ui.waitGone("Product wizard - Hello")) << ui.transcript;
    std::string saved;
    for (int i = 0; i < 100 && (saved = prodname()) != "Hullo"; ++i) ::usleep(100000);
    EXPECT_EQ(saved, "Hullo") << "the edit kept through No was not the one saved";

    // Answered Yes each way: the wizard goes, nothing saved.
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.how);
        wizard = rework("Hullo");
        ASSERT_FALSE(wizard.empty());
        ui.keys("ctrl+a");
        ui.type("Hallo");
        l.act(wizard);
        const std::string box = ui.waitFor("Product wizard", 15);
        ASSERT_FALSE(box.empty()) << "the edit was thrown away without a question\n" << ui.transcript;
        ASSERT_TRUE(ui.waitActive(box));
        ui.keys("alt+y");
        ASSERT_TRUE(ui.waitGone("Product wizard - Hullo")) << "Yes kept the wizard\n" << ui.transcript;
        EXPECT_FALSE(ui.exists("Product wizard"));
        ::usleep(500000);
        EXPECT_EQ(prodname(), "Hullo") << "Yes saved the edit";
    }

    // Nothing edited: nothing to ask.
    for (const Leave& l : leaves) {
        SCOPED_TRACE(l.how);
        wizard = rework("Hullo");
        ASSERT_FALSE(wizard.empty());
        l.act(wizard);
        EXPECT_TRUE(ui.waitGone("Product wizard - Hullo")) << "the wizard stayed\n" << ui.transcript;
        EXPECT_FALSE(ui.exists("Product wizard")) << "asked with nothing to lose";
        if (ui.exists("Product wizard")) ui.keys("alt+y");
    }
    keep(frame, "03-chooser");
}

// A string variable typed on the variables page is shown by its value in the licence page's
// preview, as a licence typed with that value is shown, before the product is saved; Escape in the
// filled wizard asks before it throws the new product away.
TEST_F(WizardProcess, APreviewShowsAVariableTypedOnALaterPageByItsValue) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    ui.keys("ctrl+n");
    const std::string wizard = ui.waitFor("New product", 20);
    ASSERT_FALSE(wizard.empty()) << ui.transcript;
    ASSERT_TRUE(ui.waitActive(wizard));
    ui.keys("ctrl+a");
    ui.type("Wombat");
    ASSERT_NO_FATAL_FAILURE(page(wizard, "alt+n"));
    ui.click(wizard, LicenceText);
    ui.keys("ctrl+a");
    ui.type("Made by ^MAKER^ for ^PRODUCTNAME^.");
    keep(wizard, "10-licence-typed");
    const QImage unknown = licencePreview(wizard, "11-preview-unknown-variable");

    // The variable, on the fifth page.
    ASSERT_NO_FATAL_FAILURE(page(wizard, "alt+n", 3));
    const std::string screen = root();
    QImage shot = ui.screenshot(screen);
    rightClick(wizard, VariableList);
    ASSERT_TRUE(changed(screen, shot)) << "no menu came";
    settle(screen);
    QImage list = ui.screenshot(wizard);
    ui.keys("a");
    ASSERT_TRUE(changed(wizard, list)) << "no row was added";
    settle(wizard);
    ui.type("maker");
    ui.keys("Tab");
    ui.type("Wombat Works");
    keep(wizard, "12-variable-typed");

    ASSERT_NO_FATAL_FAILURE(page(wizard, "alt+b", 3));
    const QImage expanded = licencePreview(wizard, "13-preview-expanded");
    // The same licence typed as Setup will show it.
    ui.click(wizard, LicenceText);
    ui.keys("ctrl+a");
    ui.type("Made by Wombat Works for Wombat.");
    const QImage literal = licencePreview(wizard, "14-preview-literal");
    ASSERT_FALSE(unknown.isNull() || expanded.isNull() || literal.isNull());
    EXPECT_NE(unknown, expanded) << "the preview did not change with the variable";
    EXPECT_EQ(expanded, literal) << "the preview does not show the variable's value as the literal text shows";

    // Escape in the filled wizard of a new product asks: No keeps it as it is, Yes leaves it.
    ui.keys("Escape");
    std::string box = ui.waitFor("Product wizard", 15);
    ASSERT_FALSE(box.empty()) << "Escape threw away the new product without a question\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(box));
    keep(box, "15-escape-asks");
    ui.keys("alt+n");
    ASSERT_TRUE(ui.waitGone("Product wizard"));
    ASSERT_TRUE(ui.waitActive(wizard)) << "No left the wizard";
    EXPECT_EQ(licencePreview(wizard, "16-kept-after-no"), expanded) << "No did not keep what was typed";
    ui.keys("Escape");
    box = ui.waitFor("Product wizard", 15);
    ASSERT_FALSE(box.empty());
    ASSERT_TRUE(ui.waitActive(box));
    ui.keys("alt+y");
    ASSERT_TRUE(ui.waitGone("New product")) << ui.transcript;
    EXPECT_EQ(query("SELECT COUNT(*) FROM PRODUCT")[0], "1") << "the preview saved the product";
}

// A new product's registry entry typed on the wizard's last page, where the page says which
// component it will belong to: Finish adds that component, the build takes the entry, and Setup
// writes it into the machine's registry, its string variable expanded.
TEST_F(WizardProcess, ANewProductsRegistryEntryTypedInTheWizardIsInstalledBySetup) {
    ASSERT_NO_FATAL_FAILURE(startProgram());
    full = "Wizreg 1.00.00 Empty";
    const std::string wizard = newProductWizard("Wizreg");
    ASSERT_FALSE(wizard.empty());
    QImage shot = ui.screenshot(wizard);
    for (int page = 1; page < 6; ++page) ASSERT_NO_FATAL_FAILURE(nextPage(wizard, shot));
    shot = keep(wizard, "20-registry-page");
    EXPECT_FALSE(findText(shot, shot.rect(), "No components yet: these entries belong to \"Program\"").isNull())
        << "the page does not say which component its entries belong to";
    ASSERT_NO_FATAL_FAILURE(addRowThroughMenu(wizard, shot));
    ui.type("Software\\Wizreg");
    ui.keys("Tab");
    ui.type("Home");
    ui.keys("Tab Tab");  // past the type, REG_SZ
    ui.type("^SETUPPATH^");
    ui.keys("Tab");
    settle(wizard);
    keep(wizard, "21-entry-typed");
    ui.keys("alt+f");
    ASSERT_TRUE(ui.waitGone("New product")) << "Alt+F did not finish\n" << ui.transcript;
    ASSERT_TRUE(ui.waitActive(frame));
    const std::string product = "(SELECT ID FROM PRODUCT WHERE PRODNAME = 'Wizreg')";
    EXPECT_EQ(queried("SELECT COUNT(*) FROM REGKEYS, PROGGRP WHERE REGKEYS.PRODID = " + product +
                          " AND PROGGRP.PRODID = REGKEYS.PRODID AND PROGGRP.ID = REGKEYS.PROGGRPID AND "
                          "PROGGRP.NAME = 'Program'",
                      "1"),
              "1");

    ASSERT_NO_FATAL_FAILURE(build(e2e_test::chooserItem(1), "22-built"));
    ASSERT_NO_FATAL_FAILURE(runSetup(23));
    platform::Registry installed(platform::Machine::openAt(machine).value());
    auto value = installed.queryValue(platform::RegRoot::CurrentUser, "Software\\Wizreg", "Home");
    ASSERT_TRUE(value.ok()) << "Setup did not write the entry";
    const std::string data(value.value().data.begin(), value.value().data.end());
    EXPECT_EQ(data.substr(0, data.find('\0')), "C:\\Program Files\\Wizreg");
}

}  // namespace
