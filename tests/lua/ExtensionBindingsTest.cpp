// The extension unit from Lua: control event handlers, a table view driven
// entirely by Lua handlers, the scroll view's script delegate, and the
// hand-written functions' argument errors.
#include "LuaFrameSupport.h"
#include "extension/ControlButton.h"
#include "extension/TableView.h"
#include "scripting/lua-bindings/manual/lua_ge_extension_manual.h"

namespace ge::test {
namespace {

// Records what Lua handlers receive: each call of `hear` adds one entry to the Lua table `heard`,
// its arguments joined by spaces, and the tests compare the whole record as one string, so the
// number and order of calls are checked too.
class ExtensionBindings : public LuaFrameTest {
protected:
    std::string resourceFolder() const override { return std::string(GE_TEST_FIXTURES) + "/controls"; }
    void SetUp() override {
        // The base set-up comes first, because the lines after it use the Lua state.
        LuaFrameTest::SetUp();
        register_extension_module(L);
        // `ipairs` stops at the first nil, so arguments after a nil are not recorded; an empty
        // string is, and shows as a trailing space.
        ok("heard = {}; function hear(...) local t = {} for i, v in ipairs({...}) do t[i] = tostring(v) end "
           "heard[#heard + 1] = table.concat(t, ' ') end");
    }
    // Calls are separated by commas; an empty result means no handler ran since the last
    // `clearHeard`.
    std::string heard() { return eval("table.concat(heard, ',')"); }
    void clearHeard() { ok("heard = {}"); }
};

TEST_F(ExtensionBindings, ControlHandlersGetTheControlAndTheMaskPerSetBit) {
    ok(R"(
        button = ge.ControlButton:create("Go", "Arial", 12)
        function onEvent(control, mask) hear(tolua.type(control), mask, control:getTitleForState(1)) end
        button:registerControlEventHandler(onEvent, 5)
        button:sendActionsForControlEvents(1)
    )");
    // The registered mask 5 is bits 1 and 4. Sending 1 matches one of them, so there is one call,
    // and it gets the mask that was sent (1), not the one registered.
    EXPECT_EQ(heard(), "ge.ControlButton 1 Go");

    // A mask with two bits: each handler once per set bit, with the mask.
    clearHeard();
    ok("button:registerControlEventHandler(function(c, m) hear('b', m) end, 2)");
    ok("button:sendActionsForControlEvents(3)");
    // Two handlers times two set bits make four entries. They alternate, so both handlers are
    // called for one bit before the next bit is taken.
    EXPECT_EQ(heard(), "ge.ControlButton 3 Go,b 3,ge.ControlButton 3 Go,b 3");

    // Unregistering the lowest bit of 5 leaves bit 2 working.
    clearHeard();
    ok("button:unregisterControlEventHandler(5)");
    // Event 1 is now silent and event 4 still reaches `onEvent`. The `b` handler, registered for
    // 2, hears neither, so a single entry is expected.
    ok("button:sendActionsForControlEvents(1); button:sendActionsForControlEvents(4)");
    EXPECT_EQ(heard(), "ge.ControlButton 4 Go");
}

TEST_F(ExtensionBindings, MasksSelectKindsSevenToFifteen) {
    // Lists the handler kinds that a registration mask fills in. Each call makes a new control, so
    // nothing registered under an earlier mask can show up; the last one stays in the Lua global
    // `c` for the argument checks below.
    auto kinds = [&](const char* mask) {
        ok(std::string("c = ge.Control:create(); c:registerControlEventHandler(function() end, ") + mask + ")");
        auto* control = global<extension::Control>("c");
        std::string out;
        // The loop goes one past 15, so a mask that spilled over the last control kind would show
        // as 16.
        for (int kind = 7; kind <= 16; ++kind) {
            if (ScriptHandlerMgr::getInstance()->getObjectHandler(
                    control, static_cast<ScriptHandlerMgr::HandlerType>(kind)) != 0) {
                out += std::to_string(kind) + " ";
            }
        }
        return out;
    };
    EXPECT_EQ(kinds("0"), "");
    // Bit n selects kind 7 + n for n from 0 to 8. 512 is bit 9, beyond that range, and registers
    // nothing.
    EXPECT_EQ(kinds("512"), "");
    EXPECT_EQ(kinds("-1"), "7 8 9 10 11 12 13 14 15 ");
    // The fraction is dropped: 3.9 becomes 3, bits 0 and 1, hence kinds 7 and 8. A string that is
    // no number, as in the next check, selects no kind.
    EXPECT_EQ(kinds("3.9"), "7 8 ");
    EXPECT_EQ(kinds("'x'"), "");

    // The count in the message leaves out the control itself: one function passed after the colon
    // call is reported as 1.
    EXPECT_NE(run("c:registerControlEventHandler(function() end)")
                  .find("ge.Control:registerControlEventHandler function of Control has wrong number of arguments: "
                        "1, was expecting 2"),
              std::string::npos);
    EXPECT_NE(run("c:unregisterControlEventHandler()")
                  .find("ge.Control:unregisterControlEventHandler function of Control  has wrong number of arguments: "
                        "0, was expecting 1"),
              std::string::npos);
    // Masks that select no kind are accepted quietly when unregistering as well.
    ok("c:unregisterControlEventHandler(0); c:unregisterControlEventHandler(512)");
}

TEST_F(ExtensionBindings, ATableViewDrivenByLuaHandlers) {
    ok(R"(
        tv = ge.TableView:create({width = 40, height = 64})
        tv:registerScriptHandler(function(t, idx) return 20, 40 end, 6)   -- height 20, width 40
        tv:registerScriptHandler(function(t, idx)
            local cell = t:dequeueCell() or ge.TableViewCell:create()
            return cell
        end, 7)
        tv:registerScriptHandler(function(t) return 10.7 end, 8)
        tv:setDelegate()
        tv:registerScriptHandler(function(t, cell) hear('recycle', cell:getIdx()) end, 5)
        tv:registerScriptHandler(function(t) hear(tolua.type(t)) end, 0)
        tv:setVerticalFillOrder(0)
        tv:reloadData()
    )");
    auto* table = global<extension::TableView>("tv");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->getContentSize(), Size(40, 200));  // ten cells of 20
    // The view is 64 high, so cells 0 to 2 fill 60 and cell 3 shows only its first 4.
    EXPECT_EQ(table->getUsedCellCount(), 4);             // 0 to 3 (the fourth touches the edge)
    // The size answered by handler 6 drives the layout only; it is not set on the cell node, whose
    // own width stays 0.
    EXPECT_EQ(eval("tv:cellAtIndex(3):getContentSize().width"), "0");
    // Only the first 12 characters, the length of the type name, are compared, so the test does
    // not depend on how many scroll calls a reload makes.
    EXPECT_EQ(heard().substr(0, 12), "ge.TableView");

    clearHeard();
    // A shift of 30 takes cell 0 (20 high) wholly out of view and cell 1 only halfway, so just
    // index 0 is recycled, and the scroll handler is heard before it.
    ok("tv:setContentOffset({x = 0, y = tv:getContentOffset().y + 30})");
    EXPECT_EQ(heard(), "ge.TableView,recycle 0");

    // Counts: a numeric string, nothing, an error: 5, 0, 0.
    ok("tv:registerScriptHandler(function() return '5' end, 8); tv:reloadData()");
    EXPECT_EQ(table->getContentSize(), Size(40, 100));
    // Registering again under 8 replaces the earlier count handler, so the 5 from before no longer
    // applies.
    ok("tv:registerScriptHandler(function() end, 8); tv:reloadData()");
    EXPECT_EQ(table->getUsedCellCount(), 0);
    ok("tv:registerScriptHandler(function() error('no') end, 8); tv:reloadData()");
    EXPECT_EQ(table->getUsedCellCount(), 0);

    // A cell handler answering something else is no cell.
    ok(R"(
        tv:registerScriptHandler(function() return 3 end, 8)
        tv:registerScriptHandler(function() return ge.Node:create() end, 7)
        tv:reloadData()
    )");
    // The count handler says 3, yet a plain node is not taken as a cell, so none is in use.
    EXPECT_EQ(table->getUsedCellCount(), 0);

    // Only one argument accepted besides the class; the size may be anything.
    EXPECT_NE(run("ge.TableView:create(1, 2, 3)")
                  .find("'create' function of TableView wrong number of arguments: 3, was expecting 1"),
              std::string::npos);
    // A number is not a size table; the view is still created, with a width of 0.
    EXPECT_EQ(eval("ge.TableView:create(7):getViewSize().width"), "0");
    EXPECT_NE(run("tv:unregisterScriptHandler()")
                  .find("ge.TableView:unregisterScriptHandler has wrong number of arguments: 0, was expecting 1"),
              std::string::npos);
    ok("tv:unregisterScriptHandler(8); tv:reloadData()");
    EXPECT_EQ(table->getUsedCellCount(), 0);
}

TEST_F(ExtensionBindings, TheScrollViewDelegateCallsWithAnEmptyString) {
    ok(R"(
        sv = ge.ScrollView:create({width = 40, height = 40})
        sv:registerScriptHandler(function(...) hear('scroll', select('#', ...), ...) end, 0)
        sv:setContentOffset({x = 0, y = -5})
    )");
    EXPECT_EQ(heard(), "");  // no delegate yet
    // The handler registered before `setDelegate` is used from here on without being registered
    // again.
    ok("sv:setDelegate(); sv:setContentOffset({x = 0, y = -6})");
    // The 1 is the argument count from `select`, and the space after it is the empty string that
    // was passed.
    EXPECT_EQ(heard(), "scroll 1 ");
    EXPECT_NE(run("sv:setDelegate(1)")
                  .find("'setDelegate' function of ScrollView wrong number of arguments: 1, was expecting 0"),
              std::string::npos);
    // Replacing the user object leaves the delegate working.
    ok("sv:retain(); sv:setUserObject(ge.Node:create())");
    // A frame passes between the replacement and the check, so the delegate is tested after the
    // frame's own work. The view was never added to a scene, hence the `retain` above.
    frame();
    clearHeard();
    ok("sv:setContentOffset({x = 0, y = -7})");
    EXPECT_EQ(heard(), "scroll 1 ");
    // Balances the `retain` made before the frame.
    ok("sv:release()");
}

TEST_F(ExtensionBindings, ControlsAreMadeFromLua) {
    ok(R"(
        picker = ge.ControlColourPicker:create()
        picker:setColor({r = 0, g = 0, b = 255})
        stepper = ge.ControlStepper:create(ge.Sprite:create(), ge.Sprite:create())
        stepper:setValue(5)
    )");
    // Pure blue has a hue of 240 degrees, so the colour set on the picker has reached its hue
    // picker.
    EXPECT_EQ(eval("picker:getHuePicker():getHue()"), "240");
    EXPECT_EQ(eval("stepper:getValue()"), "5");
    // Three nils are not an argument error: the call returns nil to the script instead of raising.
    EXPECT_EQ(eval("ge.ControlSlider:create(nil, nil, nil)"), "nil");
    EXPECT_EQ(eval("ge.ControlSlider:create('a.png', 'b.png', 'c.png')"), "nil");
    // A first argument of 1 is neither a node nor a string, so no form matches, and the message
    // names that argument and lists every accepted form.
    EXPECT_NE(run("ge.ControlButton:create(1, 2)")
                  .find("ge.ControlButton:create: argument 1 is a number, which fits none of its forms () | (Node) | "
                        "(Node, Node) | (string, string, number)"),
              std::string::npos);
    EXPECT_EQ(eval("tolua.type(ge.ControlButton:create())"), "ge.ControlButton");
    EXPECT_EQ(eval("ge.ControlSwitch:create(nil, nil, nil, nil)"), "nil");
}

}  // namespace
}  // namespace ge::test
