#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/AnswerReader.hpp"
#include "tests/support/CellTerminal.hpp"
#include "tests/support/FakeTerminal.hpp"
#include "tests/support/Texts.hpp"

namespace roachlife {
namespace {

using fakes::FakeTerminal;

struct Asking {
    explicit Asking(bool screen, bool consoleInput) {
        terminal.screen = screen;
        terminal.consoleInput = consoleInput;
    }
    std::string ask() { return reader.askAnswer(); }
    // What the screen got, once everything queued has gone out.
    const std::string& shown() {
        console.flush();
        return terminal.output;
    }

    FakeTerminal terminal;
    Console console{terminal};
    AnswerReader reader{terminal, console};
};

TEST(AskAnswer, OnAStreamNothingIsShownAndTheQuestionIsSentFirst) {
    Asking asking(true, false);
    asking.terminal.input = "Y,N\nX\n";
    asking.console.printText(texts::foodQuestion, true);
    EXPECT_EQ(asking.ask(), "Y");
    EXPECT_EQ(asking.terminal.output, texts::stream({texts::foodQuestion}));
    EXPECT_EQ(asking.ask(), "N");
    EXPECT_EQ(asking.ask(), "X");
    asking.console.flush();
    EXPECT_EQ(asking.terminal.output, texts::stream({texts::foodQuestion}));
}

// The program makes the reader on its stack, and the web build's whole stack is 64 KiB:
// the stream's buffer is not inside it.
TEST(AskAnswer, TheReaderTakesLittleOfAStack) {
    EXPECT_LT(sizeof(AnswerReader), std::size_t{1024});
}

TEST(AskAnswer, TheEndOfAStreamIsFinal) {
    Asking asking(false, false);
    asking.terminal.input = "Y";
    EXPECT_EQ(asking.ask(), "Y");
    EXPECT_EQ(asking.ask(), "");
    const int reads = asking.terminal.reads;
    asking.terminal.input = "N\n";  // bytes that come too late are not read
    EXPECT_EQ(asking.ask(), "");
    EXPECT_EQ(asking.terminal.reads, reads);
}

TEST(AskAnswer, WithItsOutputGoneEveryAnswerIsEmpty) {
    Asking asking(false, false);
    asking.terminal.input = "Y\nY\n";
    asking.terminal.lost = true;
    EXPECT_EQ(asking.ask(), "");
    EXPECT_EQ(asking.terminal.reads, 0);
    Asking typing(true, true);
    typing.terminal.type("Y\r");
    typing.terminal.lost = true;
    EXPECT_EQ(typing.ask(), "");
}

TEST(AskAnswer, OnAConsoleThePromptTheEchoAndTheLineEnd) {
    Asking asking(true, true);
    asking.terminal.type("Y\r");
    EXPECT_FALSE(asking.terminal.keysTaken);
    EXPECT_EQ(asking.ask(), "Y");
    EXPECT_TRUE(asking.terminal.keysTaken);
    EXPECT_EQ(asking.shown(), "? Y\r\n");
}

TEST(AskAnswer, TypeAheadWaitsForTheNextAsk) {
    Asking asking(true, true);
    asking.terminal.type("Y,NO\rN\r");
    EXPECT_EQ(asking.ask(), "Y");  // the rest of the line is dropped
    EXPECT_EQ(asking.ask(), "N");
    EXPECT_EQ(asking.shown(), "? Y,NO\r\n? N\r\n");
}

TEST(AskAnswer, TheSourceIsDecidedAtEveryAsk) {
    Asking asking(false, true);
    asking.terminal.type("A\r");
    asking.terminal.input = "B\n";
    EXPECT_EQ(asking.ask(), "A");
    asking.terminal.consoleInput = false;
    EXPECT_EQ(asking.ask(), "B");
    EXPECT_EQ(asking.shown(), "? A\r\n");
}

// Also when the console ends before Return: the line as it stands is the answer.
TEST(AskAnswer, WithoutAScreenTheFinishedLineIsWrittenOnce) {
    Asking asking(false, true);
    asking.terminal.type("YX");
    asking.terminal.keys.insert(asking.terminal.keys.end(), {keyBackspace, keyLeft, 'N', keyEnter});
    EXPECT_EQ(asking.ask(), "NY");
    asking.terminal.type("AB\xe9");
    EXPECT_EQ(asking.ask(), "AB\xe9");
    EXPECT_EQ(asking.ask(), "");
    EXPECT_EQ(asking.shown(), "? NY\r\n? AB\xe9\r\n? \r\n");
}

TEST(AskAnswer, AConsoleThatEndsEndsEveryAsk) {
    Asking asking(true, true);
    asking.terminal.type("Y");  // and then the terminal hangs up
    EXPECT_EQ(asking.ask(), "Y");
    asking.terminal.type("N\r");
    EXPECT_EQ(asking.ask(), "");
    EXPECT_EQ(asking.terminal.keys.size(), 2U);
}

// A reader that goes away while the player types: once the last key queued has been
// taken, nothing written arrives any more.
struct ReaderLeavesTerminal : FakeTerminal {
    Key readKey() override {
        const Key key = FakeTerminal::readKey();
        if (keys.empty()) lost = true;
        return key;
    }
};

TEST(AskAnswer, OutputLostInTheMiddleOfATypedLineMakesTheAnswerEmpty) {
    ReaderLeavesTerminal terminal;
    terminal.screen = true;
    terminal.consoleInput = true;
    terminal.type("Y");  // and no Return: the Y is echoed into a pipe nobody reads
    Console console(terminal);
    AnswerReader reader(terminal, console);
    EXPECT_EQ(reader.askAnswer(), "");
    EXPECT_EQ(reader.askAnswer(), "");
}

// A reader that went away before the ask: the first flush finds it gone.
struct ReaderGoneTerminal : FakeTerminal {
    void send(std::string_view) override { lost = true; }
};

TEST(AskAnswer, OutputFoundLostWhenTheAskFlushesIsNoticedBeforeAnyKey) {
    ReaderGoneTerminal terminal;
    terminal.consoleInput = true;
    terminal.type("Y\r");
    Console console(terminal);
    AnswerReader reader(terminal, console);
    EXPECT_EQ(reader.askAnswer(), "");
    EXPECT_EQ(terminal.keys.size(), 2U);  // no key was waited for
}

TEST(AskAnswer, ARepaintShowsTheLinesOfEarlierAsks) {
    fakes::CellTerminal terminal(80);
    terminal.consoleInput = true;
    Console console(terminal);
    AnswerReader reader(terminal, console);
    terminal.type("Y\xe9\r");
    EXPECT_EQ(reader.askAnswer(), "Y\xe9");
    console.printText("NEXT", true);
    terminal.type("N");
    terminal.keys.insert(terminal.keys.end(), {keyResized, keyEnter});
    terminal.resizes = {3};
    EXPECT_EQ(reader.askAnswer(), "N");
    console.flush();
    EXPECT_EQ(terminal.rows(), (std::vector<std::string>{"? Y", "?", "NEX", "T", "? N"}));
}

}  // namespace
}  // namespace roachlife
