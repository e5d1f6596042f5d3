// The cloud account's sign-in dialog in the main window, asked for through
// the shell's hook as start-up installs it, and the account signing in
// through it.

#include "shell/CloudSignIn.h"
#include "app/dialogs/Dlg_cloud_sign_in.h"
#include "mapstore/account/CloudAccount.h"
#include "mapstore/account/RememberedCredential.h"
#include "tests/app/DialogTestSupport.h"
#include "tests/app/MainWindowFixture.h"

#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace ostrel::test;

// The screen size in this page text matches the size SetUp gives the window. One item is enough,
// because the tests need the page only to own the dialog.
constexpr const char* kOnePage = "screen 800 600\npage\nitem 9001 0 0 10 10 5\n";

// One answer of the dialog.
struct Answered {
    bool signedIn = false;
    CloudSignInAnswer answer;
};

// The sign-in handler and the cloud account are reached through free functions and outlive a
// single test, while the window and the collected answers are new for each one. TearDown therefore
// has to undo whatever a test left in the first two.
class CloudSignIn : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dialog has to be installed before a test asks, since AskCloudSignIn and the account
        // both go through this handler. A failed resize ends the test here, before its body runs.
        InstallCloudSignInDialog();
        ASSERT_TRUE(fixture.Resize(800, 600));
    }
    void TearDown() override
    {
        // This runs before the fixture's members are destroyed, so the handler is taken out while
        // the window still exists. A credential or name left in the account would carry over into
        // the next test.
        SetCloudSignInHandler(nullptr);
        CloudAccount().ForgetCredential();
        CloudAccount().IdentitySetting().clear();
    }

    VT_HWND Owner() const { return VT_HWND { fixture.model->CurrentPageItem(), 0.0, 0.0 }; }

    // Asks through the hook and waits for the dialog.
    CDlg_cloud_sign_in* Ask(const std::string& identity)
    {
        // Answers are appended rather than overwritten, so a dialog that answered twice would show
        // as two entries. The callback holds this, so the dialog must have answered or gone before
        // the fixture does.
        AskCloudSignIn(Owner(), identity, [this](bool signedIn, const CloudSignInAnswer& answer) {
            answers.push_back({ signedIn, answer });
        });
        return Shown();
    }

    // Looks the dialog up by type in the window's object tree, so an earlier dialog must be gone
    // before the next one is asked for. A failure is only recorded and the pointer may be null,
    // which is why callers assert on it.
    CDlg_cloud_sign_in* Shown() const
    {
        auto* dialog = fixture.window->findChild<CDlg_cloud_sign_in*>();
        EXPECT_TRUE(dialog && WaitOpen(dialog));
        return dialog;
    }

    // Finds a part by its object name at any depth. Callers use the result at once, so the name
    // must be one the dialog really has.
    static QQuickItem* Part(QQuickItem* dialog, const char* name)
    {
        auto* part = dialog->findChild<QQuickItem*>(QLatin1String(name));
        EXPECT_NE(part, nullptr) << name;
        return part;
    }

    // Sets the property directly instead of sending keys: the focus stays where it is, and the new
    // text replaces the old instead of being added to it.
    static void Type(QQuickItem* dialog, const char* field, const char* text)
    {
        Part(dialog, field)->setProperty("text", QString::fromUtf8(text));
    }

    static bool SignInEnabled(QQuickItem* dialog) { return Part(dialog, "signInButton")->property("enabled").toBool(); }

    // The mouse event needs window coordinates, so the item's centre is mapped to the scene first.
    // The item must already be in its final place, which is why the dialog is awaited open
    // beforehand.
    void Click(QQuickItem* item)
    {
        QTest::mouseClick(fixture.window, Qt::LeftButton, {},
            item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
    }

    // Clicks the button and waits until the dialog has gone.
    bool ClickAway(QQuickItem* dialog, const char* button)
    {
        // The click may lead to the dialog's deletion, so the guarded pointer is made first; it
        // turns null by itself when the dialog is destroyed.
        const QPointer<QQuickItem> closing(dialog);
        Click(Part(dialog, button));
        return WaitGone(closing);
    }

    MainWindowFixture fixture { kOnePage };
    std::vector<Answered> answers;
};

TEST_F(CloudSignIn, SignInWaitsForBothFieldsAndTheBoxIsOffAtFirst)
{
    auto* dialog = Ask("skipper@example.org");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(Part(dialog, "accountField")->property("text").toString(), "skipper@example.org");
    EXPECT_EQ(Part(dialog, "passwordField")->property("echoMode").toInt(), 2) << "TextInput.Password";
    EXPECT_FALSE(Part(dialog, "rememberBox")->property("checked").toBool());
    EXPECT_EQ(Part(dialog, "rememberBox")->property("text").toString(), "Remember password on this device");

    struct Step {
        const char* account;
        const char* password;
        bool enabled;
    };
    // The steps run on one dialog, so the button has to follow edits both ways: on at the second
    // step, off again at the third, on again at the last. Two spaces count as no account name,
    // while a single character is enough for a password.
    const Step steps[] = {
        { "skipper@example.org", "", false },
        { "skipper@example.org", "correct horse", true },
        { "  ", "correct horse", false },
        { "", "correct horse", false },
        { "mate@example.org", "c", true },
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.account) + " / " + step.password);
        Type(dialog, "accountField", step.account);
        Type(dialog, "passwordField", step.password);
        EXPECT_EQ(SignInEnabled(dialog), step.enabled);
    }
    ASSERT_TRUE(CloseThroughFrame(dialog, 1));
}

// Cancel, the frame's back button and Escape answer false and nothing
// else, however far the fields were filled.
TEST_F(CloudSignIn, CancelAnswersFalseWithNothing)
{
    // Each entry closes the dialog in its own way and returns whether it has gone, so the loop
    // below can treat them alike.
    const std::vector<std::function<bool(CDlg_cloud_sign_in*)>> cancels {
        [this](CDlg_cloud_sign_in* dialog) { return ClickAway(dialog, "cancelButton"); },
        [](CDlg_cloud_sign_in* dialog) { return CloseThroughFrame(dialog, 1); },
        [this](CDlg_cloud_sign_in* dialog) {
            const QPointer<QQuickItem> closing(dialog);
            QTest::keyClick(fixture.window, Qt::Key_Escape);
            return WaitGone(closing);
        },
    };
    for (std::size_t i = 0; i < cancels.size(); ++i) {
        SCOPED_TRACE(i);
        answers.clear();
        auto* dialog = Ask("skipper@example.org");
        ASSERT_NE(dialog, nullptr);
        // The password is typed and the box ticked before cancelling, so the empty credential
        // checked below shows that the input was dropped, not that there was none.
        Type(dialog, "passwordField", "correct horse");
        Click(Part(dialog, "rememberBox"));
        ASSERT_TRUE(cancels[i](dialog));
        ASSERT_TRUE(WaitUntil([&] { return !answers.empty(); }));
        // The condition never holds, so this is a plain wait that handles events. It gives a
        // second, unwanted answer the time to arrive before the count is checked.
        WaitUntil([] { return false; }, 20);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_FALSE(answers[0].signedIn);
        EXPECT_TRUE(answers[0].answer.credential.empty());
    }
}

TEST_F(CloudSignIn, SignInAnswersTheAccountThePasswordAndTheBox)
{
    // The ticked round comes first on purpose: if the next dialog kept the tick, the second round
    // would answer true and fail.
    for (const bool remember : { true, false }) {
        SCOPED_TRACE(remember);
        answers.clear();
        auto* dialog = Ask("");
        ASSERT_NE(dialog, nullptr);
        Type(dialog, "accountField", " skipper@example.org ");
        Type(dialog, "passwordField", " correct horse ");
        if (remember)
            Click(Part(dialog, "rememberBox"));
        ASSERT_TRUE(ClickAway(dialog, "signInButton"));
        ASSERT_TRUE(WaitUntil([&] { return !answers.empty(); }));
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].signedIn);
        EXPECT_EQ(answers[0].answer.identity, "skipper@example.org") << "the name trimmed";
        EXPECT_EQ(answers[0].answer.credential, " correct horse ") << "the password as typed";
        EXPECT_EQ(answers[0].answer.remember, remember);
    }
}

// Return signs in once both fields are filled, wherever the focus is: on
// the box just ticked with the mouse, in either field. Before that, Return
// in the account field moves on to the password.
TEST_F(CloudSignIn, ReturnSignsInFromTheTickedBoxAndEitherField)
{
    for (const char* focus : { "rememberBox", "accountField", "passwordField" }) {
        SCOPED_TRACE(focus);
        answers.clear();
        auto* dialog = Ask("");
        ASSERT_NE(dialog, nullptr);
        // Both fields are still empty here, so this Return must only move the focus and leave the
        // dialog open.
        Part(dialog, "accountField")->forceActiveFocus();
        QTest::keyClick(fixture.window, Qt::Key_Return);
        EXPECT_TRUE(Part(dialog, "passwordField")->hasActiveFocus());
        Type(dialog, "accountField", "skipper@example.org");
        Type(dialog, "passwordField", "correct horse");
        // The click comes after the typing because it moves the focus to the box. In the first
        // round that is the focus under test, so it is not forced there, and the assertion below
        // proves that the mouse alone set it.
        Click(Part(dialog, "rememberBox"));
        if (std::string(focus) != "rememberBox")
            Part(dialog, focus)->forceActiveFocus();
        ASSERT_TRUE(Part(dialog, focus)->hasActiveFocus());
        const QPointer<QQuickItem> closing(dialog);
        QTest::keyClick(fixture.window, Qt::Key_Return);
        ASSERT_TRUE(WaitGone(closing));
        // There is no further wait here: the answer has to be in by the time the dialog has gone.
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_TRUE(answers[0].signedIn);
        EXPECT_EQ(answers[0].answer.identity, "skipper@example.org");
        EXPECT_TRUE(answers[0].answer.remember);
    }
}

// Return in the password field signs in once both are filled, as start-up
// wires the dialog to the account.
TEST_F(CloudSignIn, TheAccountSignsInThroughTheDialogAndRemembersOnRequest)
{
    CloudAccount().IdentitySetting() = "skipper@example.org";
    std::vector<bool> done;
    // The account asks for the dialog itself, so the result arrives in done and the fixture's
    // answers stay empty. The name set above leaves the password as the only thing missing.
    CloudAccount().SignIn(Owner(), [&done](bool signedIn) { done.push_back(signedIn); });
    auto* dialog = Shown();
    ASSERT_NE(dialog, nullptr);
    Click(Part(dialog, "rememberBox"));
    Part(dialog, "passwordField")->forceActiveFocus();
    QTest::keyClick(fixture.window, Qt::Key_Return);
    // A plain wait again, so that a dialog wrongly closing on the empty password would have left
    // its expanded state before the checks.
    WaitUntil([] { return false; }, 50);
    EXPECT_TRUE(done.empty()) << "no password yet";
    EXPECT_EQ(FrameOf(dialog)->property("state").toString(), "expanded");
    Type(dialog, "passwordField", "correct horse");
    const QPointer<QQuickItem> closing(dialog);
    QTest::keyClick(fixture.window, Qt::Key_Return);
    ASSERT_TRUE(WaitGone(closing));
    ASSERT_TRUE(WaitUntil([&] { return !done.empty(); }));
    EXPECT_EQ(done, std::vector<bool> { true });
    EXPECT_EQ(CloudAccount().Credential(), "correct horse");
    // The box was ticked before the first Return, so this also shows that the ignored attempt did
    // not lose the tick.
    EXPECT_TRUE(ostrel::test::FileExists(RememberedCredentialPath()));
}

} // namespace
