#pragma once
// Puts the engine back as a fresh process has it, in one order that every
// test and benchmark shares:
//   1. live touches are cancelled (the touch table outlives any view);
//   2. what the test autoreleased is released;
//   3. the script engine is removed (the Lua engine too, installed or not);
//   4. the accelerometer dispatcher goes;
//   5. the Director ends and purges: scenes, the scheduler, the animation,
//      sprite-frame, program and texture caches, UserDefault, FileUtils and
//      the GL state cache go, and the next getInstance makes a new Director;
//   6. the autorelease pool is emptied again and the log goes to stdout.
// A fixture calls it at the end of each test (see EngineTest.h); the next
// use of any of these singletons makes a new one.
namespace ge::test {

void resetEngine();

}  // namespace ge::test
