/*
 * Copies a link, texts, an image and an empty string in turn to the shared board and checks that
 * each copy drops what was there before and raises the change count by one.
 */
#include "ui/Pasteboard.h"

#include <gtest/gtest.h>

#include "TestEnvironment.h"

namespace {

class PasteboardTest : public kvtest::EnvironmentTest {};

TEST_F(PasteboardTest, EachCopyReplacesTheLastAndCounts) {
    auto& board = ui::Pasteboard::general();
    EXPECT_FALSE(board.string());
    EXPECT_FALSE(board.hasStrings() || board.hasURLs() || board.hasImages());
    EXPECT_EQ(board.changeCount(), 0);

    board.setURL("https://kestrelvale.example/page?x=1");
    EXPECT_EQ(board.url(), "https://kestrelvale.example/page?x=1");
    EXPECT_EQ(board.string(), "https://kestrelvale.example/page?x=1");  // pastes as text too
    EXPECT_EQ(board.changeCount(), 1);

    board.setStrings({"one", "two"});
    EXPECT_EQ(board.string(), "one");
    EXPECT_EQ(board.strings(), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(board.hasURLs());

    board.setImage(gfx::Image::withColor(gfx::Color::red(), {2, 2}));
    EXPECT_TRUE(board.hasImages());
    EXPECT_FALSE(board.hasStrings());
    EXPECT_EQ(board.changeCount(), 3);

    // An empty string is still a copy: string() then holds "" where the untouched board gives no
    // value.
    board.setString("");
    EXPECT_EQ(board.string(), "");
    EXPECT_FALSE(board.hasImages());
    EXPECT_EQ(board.changeCount(), 4);
}

TEST_F(PasteboardTest, EachEnvironmentStartsEmpty) {
    EXPECT_EQ(ui::Pasteboard::general().changeCount(), 0);
    // Left on the board, this copy would show up in a later test if environments shared their
    // contents.
    ui::Pasteboard::general().setString("kept only for this test");
}

}  // namespace
