// The debug console's "keyboard" command: typed text reaches the attached
// text field through the platform view, or the edit box's native control
// while it is being edited; the simulated keyboard slides in and out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "../core-console-threads/ConsoleFixture.h"
#include "../ui/UiFixture.h"
#include "app/TextInputControl.h"
#include "director/ConsoleKeyboard.h"
#include "platform-linux/EglView.h"
#include "text/TextFieldTTF.h"
#include "ui/EditBox.h"
#include "ui/Scale9Sprite.h"

namespace {

class ConsoleKeyboardTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        console = new ge::Console();
        const int fd = consoletest::listenOnLoopback(&port);
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(console->listenOnFileDescriptor(fd));
        ge::addKeyboardCommand(console);
        client = std::make_unique<consoletest::Client>(port);
        ASSERT_EQ(client->readUntil("> "), "> ");
    }
    void TearDown() override {
        client.reset();
        console->stop();
        console->release();
        UiTest::TearDown();
    }
    // Sends the line, waits for the prompt, then lets a frame run the
    // queued work.
    std::string command(const std::string& line) {
        client->send(line + "\n");
        std::string answer = client->readUntil("> ");
        stage->frame();
        return answer;
    }

    ge::Console* console = nullptr;
    int port = 0;
    std::unique_ptr<consoletest::Client> client;
};

TEST_F(ConsoleKeyboardTest, TypesIntoTheAttachedTextField) {
    ge::TextFieldTTF* field = ge::TextFieldTTF::textFieldWithPlaceHolder("", "Thonburi", 12);
    scene->addChild(field);
    ASSERT_TRUE(field->attachWithIME());
    EXPECT_EQ(command("keyboard type hello world"), "> ");
    EXPECT_EQ(command("keyboard backspace"), "> ");
    command("keyboard mark \xE4\xB8\xAD");
    EXPECT_EQ(field->getString(), "hello worl");
    command("keyboard commit");
    EXPECT_EQ(field->getString(), "hello worl\xE4\xB8\xAD");
    command("keyboard type !\\nignored");  // the newline ends the input
    EXPECT_EQ(field->getString(), "hello worl\xE4\xB8\xAD!");
    EXPECT_FALSE(field->isAttachedWithIME());
    EXPECT_EQ(command("keyboard type"), "keyboard: invalid arguments.\n> ");
    EXPECT_EQ(command("keyboard frame 1 2 x 4"), "keyboard: invalid arguments.\n> ");
    EXPECT_EQ(command("keyboard fly"), "keyboard: invalid arguments.\n> ");
}

TEST_F(ConsoleKeyboardTest, TypesIntoTheEditBoxBeingEditedAndSlidesTheKeyboard) {
    ge::ui::EditBox* box = ge::ui::EditBox::create(ge::Size(40, 10), ge::ui::Scale9Sprite::create());
    box->setAnchorPoint(ge::Vec2::ZERO);
    box->setPosition(ge::Vec2(12, 20));
    box->setInputMode(ge::ui::EditBox::InputMode::SINGLE_LINE);
    scene->addChild(box);
    stage->frame();
    command("keyboard frame 0 47 64 17 0.1");
    touch("began", 30, 25);
    touch("ended", 30, 25);
    ge::EglView* view = stage->view->getView();
    EXPECT_TRUE(view->isKeyboardShown());
    EXPECT_FLOAT_EQ(view->getFrame().origin.y, -1.0f);
    command("keyboard type hi");
    EXPECT_EQ(platform::TextInputControl::firstResponder()->text(), "hi");
    command("keyboard return");
    EXPECT_STREQ(box->getText(), "hi");
    EXPECT_EQ(platform::TextInputControl::firstResponder(), nullptr);
    EXPECT_FALSE(view->isKeyboardShown());
    EXPECT_FLOAT_EQ(view->getFrame().origin.y, 0.0f);
    command("keyboard show");
    EXPECT_TRUE(view->isKeyboardShown());
    command("keyboard hide");
    EXPECT_FALSE(view->isKeyboardShown());
}

}  // namespace
