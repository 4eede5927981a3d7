#pragma once
// Small editor files the studio scripts load, written by the tests.
#include <string>

#include "CsbWriter.h"

namespace ge::test {

// A blue 64 x 64 panel holding a red 8 x 8 panel (action tag 12) that the
// action "slide" moves from (0, 0) to (40, 20) in one second.
inline const char* kSlide = R"({"version":"1.6.0.0","designWidth":64,"designHeight":64,
 "widgetTree":{"classname":"Panel","options":{"name":"root","width":64,"height":64,"colorType":1,
   "bgColorR":0,"bgColorG":0,"bgColorB":255,"bgColorOpacity":255},
   "children":[{"classname":"Panel","options":{"name":"box","x":0,"y":0,"width":8,"height":8,"actiontag":12,
     "colorType":1,"bgColorR":255,"bgColorG":0,"bgColorB":0,"bgColorOpacity":255},"children":[]}]},
 "animation":{"actionlist":[{"name":"slide","loop":false,"unittime":0.1,"actionnodelist":[{"ActionTag":12,
   "actionframelist":[{"frameid":0,"tweenType":0,"positionx":0,"positiony":0},
                      {"frameid":10,"tweenType":0,"positionx":40,"positiony":20}]}]}]}})";

// Two entries of the scripted class "MyW" (one with custom properties
// written loosely) and one of "myw", which no reader serves.
inline const char* kCustom = R"({"version":"1.6.0.0","designWidth":64,"designHeight":64,
 "widgetTree":{"classname":"Panel","options":{"name":"root","width":64,"height":64},
   "children":[
     {"classname":"MyW","options":{"name":"first","tag":1,"customProperty":"{ \"a\" : 1,\n \"b\" : [ 2, 3 ] }"}},
     {"classname":"MyW","options":{"name":"second","tag":2}},
     {"classname":"myw","options":{"name":"third","tag":3}}]}})";

// hero.csb: a node whose child "child" (action tag 1) moves from x 0 to 10
// over frames 0..10, with the event "step" at frame 5.
inline std::string heroCsb() {
    studiotest::CsbWriter w;
    studiotest::CommonFields child;
    child.name = "child";
    child.actionTag = 1;
    const auto tree = w.singleNode({}, {w.singleNode(child)});
    const auto timelines =
        w.action(10, 1.0f, {w.positionTimeline(1, {{0, 0}, {10, 10}}), w.eventTimeline(1, {{5, "step"}})});
    return w.finish(tree, timelines);
}

}  // namespace ge::test
