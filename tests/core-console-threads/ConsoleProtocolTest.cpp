// The console's server and line protocol, driven by real TCP clients.
#include <sys/socket.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "ConsoleFixture.h"

namespace consoletest {
namespace {

using ge::Console;

// Sends back "[" + argument text + "]\n".
Console::Command echoCommand() {
    // The brackets make an empty argument text, or a space at either end of it, visible in the
    // reply. The callback sends no prompt itself: the "> " that tests expect after the echo comes
    // from the console once the command is done.
    return {"echo", "Echo the arguments", [](int fd, const std::string& args) {
                Console::sendFormatted(fd, "[%s]\n", args.c_str());
            }};
}

// The prompt arrives without the client sending anything, and again after each reply. Reading the
// first one also takes it out of the client's buffer, so the second comparison starts at the reply
// to "version".
TEST_F(ConsoleTest, FreshClientGetsPromptAndVersion) {
    Client client(port);
    ASSERT_TRUE(client.connected());
    EXPECT_EQ(client.readUntil("> "), "> ");
    client.send("version\n");
    EXPECT_EQ(client.readUntil("> "), "ge 3.3\n> ");
}

TEST_F(ConsoleTest, HelpListsCommandsInNameOrderWithTabs) {
    Client client(port);
    client.readUntil("> ");
    client.send("help\r\n");
    // The length is given because the header is sent with its zero byte: 21 characters and the
    // zero make 22. Without the count the string would end before the zero and the comparison
    // would fail. In the list below, names shorter than eight characters are followed by three
    // tabs, names of eight to ten by two.
    const std::string expected = std::string("\nAvailable commands:\n", 22) +
                                 "\tconfig\t\t\tPrint the Configuration object\n"
                                 "\tdebugmsg\t\tWhether or not to forward the debug messages on the console. Args: [on | off]\n"
                                 "\tdirector\t\tdirector commands, type -h or [director help] to list supported directives\n"
                                 "\texit\t\t\tClose connection to the console\n"
                                 "\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n"
                                 "\tfps\t\t\tTurn on / off the FPS. Args: [on | off] \n"
                                 "\thelp\t\t\tPrint this message\n"
                                 "\tprojection\t\tChange or print the current projection. Args: [2d | 3d]\n"
                                 "\tresolution\t\tChange or print the window resolution. Args: [width height resolution_policy | ]\n"
                                 "\tscenegraph\t\tPrint the scene graph\n"
                                 "\ttexture\t\t\tFlush or print the TextureCache info. Args: [flush | ] \n"
                                 "\ttouch\t\t\tsimulate touch event via console, type -h or [touch help] to list supported directives\n"
                                 "\tupload\t\t\tupload file. Args: [filename base64_encoded_data]\n"
                                 "\tversion\t\t\tprint version string \n"
                                 "> ";
    EXPECT_EQ(client.readUntil("string \n> "), expected);
}

TEST_F(ConsoleTest, ReplacedCommandKeepsItsPlaceInHelp) {
    // Adding a command under a name already in use replaces the help text. The null callback is
    // fine here because the command is only listed, never called.
    console->addCommand({"fps", "frames", nullptr});
    console->addCommand({"a-very-long-command-name-indeed", "long", nullptr});
    Client client(port);
    client.readUntil("> ");
    client.send("help\n");
    std::string listing = client.readUntil("string \n> ");
    // A name of 31 characters leaves no room for tabs, so its help text follows directly. The
    // search strings include the neighbouring lines, which pins the position in the list as well
    // as the text.
    EXPECT_NE(listing.find("\ta-very-long-command-name-indeedlong\n\tconfig"), std::string::npos);
    EXPECT_NE(listing.find("\tfileutils\t\tFlush or print the FileUtils info. Args: [flush | ] \n\tfps\t\t\tframes\n\thelp"),
              std::string::npos);
}

TEST_F(ConsoleTest, UnknownAndEmptyLinesGetTheUnknownCommandReply) {
    Client client(port);
    client.readUntil("> ");
    // Leading spaces are not skipped, so "  help" starts with an empty name, and "helpme" must not
    // match "help" by its beginning. A bare line end is answered too, so a client gets a prompt
    // back for every line here.
    for (const char* line : {"nosuch\n", "\n", "\r\n", "  help\n", "helpme\n"}) {
        SCOPED_TRACE(line);
        client.send(line);
        std::string reply = client.readUntil("> ");
        // 42 bytes of reply, counting its zero byte, and 2 of prompt.
        EXPECT_EQ(reply.size(), 44u);
        EXPECT_EQ(reply, unknownCommand() + "> ");
    }
}

TEST_F(ConsoleTest, ArgumentsAreTrimmedPiecesJoinedBySpaces) {
    console->addCommand(echoCommand());
    Client client(port);
    client.readUntil("> ");
    // The text is split at single spaces, each piece is trimmed, and the pieces after the name are
    // joined again. For "echo a \n" the pieces are "echo", "a" and "\n"; the last one trims to
    // nothing, which gives "a" + " " + "" = "a ".
    const std::pair<const char*, const char*> cases[] = {
        {"echo\n", "[]\n> "},
        {"echo a b\r\n", "[a b]\n> "},
        {"echo  x\n", "[ x]\n> "},       // the empty piece keeps its separator
        {"echo a \n", "[a ]\n> "},       // the newline is a piece of its own, trimmed to nothing
        {"echo \ta\t b\n", "[a b]\n> "},  // pieces are trimmed of tabs too
    };
    for (const auto& [line, reply] : cases) {
        SCOPED_TRACE(line);
        client.send(line);
        EXPECT_EQ(client.readUntil("> "), reply);
    }
}

TEST_F(ConsoleTest, OverlongLineIsCutAt511AndTheRestIsTheNextLine) {
    console->addCommand(echoCommand());
    Client client(port);
    client.readUntil("> ");
    client.send("echo " + std::string(595, 'b') + "\n");  // 600 characters
    // 511 characters hold "echo " and 506 of the 595 letters. The other 89 letters and the newline
    // are then read as a line of their own, which names no command.
    EXPECT_EQ(client.readUntil("> "), "[" + std::string(506, 'b') + "]\n> ");
    EXPECT_EQ(client.readUntil("> "), unknownCommand() + "> ");
    // A normal reply here shows that the cut left nothing behind in the stream.
    client.send("version\n");
    EXPECT_EQ(client.readUntil("> "), "ge 3.3\n> ");
}

TEST_F(ConsoleTest, ExitClosesOnlyThatClient) {
    Client leaving(port);
    Client staying(port);
    // Both prompts are read first, so both clients are being served before one of them leaves.
    leaving.readUntil("> ");
    staying.readUntil("> ");
    leaving.send("exit\n");
    EXPECT_TRUE(leaving.waitForClose());
    // waitForClose keeps whatever arrives before the close, so a prompt sent after "exit" would
    // show up here.
    EXPECT_EQ(leaving.pending(), "");  // no prompt after exit
    staying.send("version\n");
    EXPECT_EQ(staying.readUntil("> "), "ge 3.3\n> ");
}

TEST_F(ConsoleTest, DebugMessagesReachEveryClientInOrderOnceOn) {
    Client first(port);
    Client second(port);
    first.readUntil("> ");
    second.readUntil("> ");

    ge::log("before forwarding");
    first.send("debugmsg\n");
    EXPECT_EQ(first.readUntil("> "), "Debug message is: off\n> ");
    first.send("debugmsg on\n");
    // Forwarding is one switch for the whole console: the first client turns it on and the second
    // receives lines too. Waiting for the prompt matters, since lines logged before the command
    // has run would not be forwarded.
    EXPECT_EQ(first.readUntil("> "), "> ");

    // Lines logged on the main thread and on a worker, each in order.
    std::thread worker([] {
        for (int i = 0; i < 20; ++i) ge::log("worker %d", i);
    });
    for (int i = 0; i < 20; ++i) ge::log("main %d", i);
    worker.join();
    // Logged after the join, so it comes after the other 40 lines and can serve as the end mark
    // for both clients.
    ge::log("last line");

    for (Client* client : {&first, &second}) {
        std::string received = client->readUntil("last line\n");
        EXPECT_EQ(received.find("before forwarding"), std::string::npos);
        size_t mainAt = 0;
        size_t workerAt = 0;
        for (int i = 0; i < 20; ++i) {
            // The newline in the search text keeps "main 1" from matching "main 10". Lines of the
            // two threads may mix freely; only the order within each thread is checked.
            size_t m = received.find("main " + std::to_string(i) + "\n");
            size_t w = received.find("worker " + std::to_string(i) + "\n");
            ASSERT_NE(m, std::string::npos) << i;
            ASSERT_NE(w, std::string::npos) << i;
            EXPECT_GE(m, mainAt);
            EXPECT_GE(w, workerAt);
            mainAt = m;
            workerAt = w;
        }
    }

    second.send("debugmsg off\n");
    second.readUntil("> ");
    second.send("debugmsg\n");
    EXPECT_EQ(second.readUntil("> "), "Debug message is: off\n> ");
}

TEST_F(ConsoleTest, SecondListenFailsUntilStopped) {
    ge::test::LogCapture log;
    int otherPort = 0;
    int other = listenOnLoopback(&otherPort);
    ASSERT_GE(other, 0);
    EXPECT_FALSE(console->listenOnFileDescriptor(other));
    EXPECT_TRUE(log.contains("Console already started. 'stop' it before calling 'listen' again"));
    // The refused socket is untouched: it still accepts connections.
    Client probe(otherPort);
    // The system completes a connect from the listen backlog with no accept call, so this works
    // although no console serves the socket yet.
    EXPECT_TRUE(probe.connected());

    console->stop();
    EXPECT_FALSE(console->isRunning());
    // After the refusal the descriptor still belonged to the test, so the same one can be handed
    // over now.
    EXPECT_TRUE(console->listenOnFileDescriptor(other));
    Client client(otherPort);
    EXPECT_EQ(client.readUntil("> "), "> ");
}

TEST_F(ConsoleTest, ListenOnTcpUsesLoopbackAndRefusesABusyPort) {
    console->stop();
    // The capture has to exist before listening starts: with port 0 the system picks the port, and
    // the test learns it from the log line. If no line matches, tcpPort stays 0 and the assertion
    // below stops the test.
    ge::test::LogCapture log;
    ASSERT_TRUE(console->listenOnTCP(0));
    int tcpPort = 0;
    std::smatch match;
    for (const std::string& line : log.lines()) {
        static const std::regex pattern("Console: listening on  127\\.0\\.0\\.1 : (\\d+)");
        if (std::regex_search(line, match, pattern)) tcpPort = std::stoi(match[1]);
    }
    ASSERT_GT(tcpPort, 0);
    Client client(tcpPort);
    EXPECT_EQ(client.readUntil("> "), "> ");

    // Another console on the same port: bind fails, and the log says so.
    Console* second = new Console();
    // Cleared so that the last line can only come from the second console's attempt. The assertion
    // on emptiness must come before back(), which is undefined on an empty vector.
    log.clear();
    EXPECT_FALSE(second->listenOnTCP(tcpPort));
    ASSERT_FALSE(log.lines().empty());
    EXPECT_EQ(log.lines().back().rfind("net_listen: ", 0), 0u) << log.lines().back();
    EXPECT_FALSE(second->isRunning());
    second->release();
}

TEST_F(ConsoleTest, HostileClientsDoNotStopTheOthers) {
    Client good(port);
    good.readUntil("> ");

    {
        Client garbage(port);
        std::string bytes;
        // 37 is odd, so the values run through all 256 bytes before repeating, line ends and zero
        // bytes included.
        for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 37 + 11) & 0xff);
        garbage.send(bytes);
        garbage.send(std::string(5000, 'x'));  // an over-long line, never ended
    }
    {
        Client vanishing(port);
        vanishing.send("echo hal");  // half a command, then gone
    }
    {
        Client halfUpload(port);
        halfUpload.send("upload half.bin AAEC");  // no end of line, then gone
    }
    Client stalled(port);
    stalled.send("upload stalled.bin AA");  // stays connected but sends no more

    good.send("version\n");
    EXPECT_EQ(good.readUntil("ge 3.3\n> ", {}, 8000), "ge 3.3\n> ");
    // The stalled client never closes its side, so the server has to give up on the upload by
    // itself. The file checks come after this wait, when that upload is over.
    EXPECT_TRUE(stalled.waitForClose(8000));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "half.bin"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / "stalled.bin"));
    // No temporary files are left behind either.
    EXPECT_TRUE(std::filesystem::is_empty(temp.path()));

    good.send("version\n");
    EXPECT_EQ(good.readUntil("> "), "ge 3.3\n> ");
}

TEST_F(ConsoleTest, StopClosesEveryClient) {
    Client client(port);
    client.readUntil("> ");
    console->stop();
    EXPECT_TRUE(client.waitForClose());
}

TEST_F(ConsoleTest, MainThreadCommandRunsAtTheNextUpdate) {
    std::atomic<int> calls{0};
    std::thread::id ranOn;
    std::string seenArgs;
    console->addCommandOnMainThread({"probe", "Runs on the main thread", [&](int, const std::string& args) {
                                         ranOn = std::this_thread::get_id();
                                         seenArgs = args;
                                         ++calls;
                                     }});
    Client client(port);
    client.readUntil("> ");
    client.send("probe x y\n");
    // The prompt comes back although the command has not run yet, so for a main-thread command it
    // is no sign of completion. The call count stays 0 until pump() updates the scheduler, which
    // runs the callback on the test's own thread.
    EXPECT_EQ(client.readUntil("> "), "> ");
    EXPECT_EQ(calls.load(), 0);
    pump();
    EXPECT_EQ(calls.load(), 1);
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_EQ(seenArgs, "x y");
}

}  // namespace
}  // namespace consoletest
