/*
 * Forwards the older free-function matrix calls to the Director, which owns the matrix stack;
 * nothing is kept here, and the Director is fetched afresh on every call.
 */
#include "core/MatrixLegacy.h"

#include "core/Director.h"

using ge::Director;

void kmGLPushMatrix() { Director::getInstance()->pushMatrix(Director::MATRIX_STACK_MODELVIEW); }

void kmGLPopMatrix() { Director::getInstance()->popMatrix(Director::MATRIX_STACK_MODELVIEW); }

void kmGLLoadMatrix(const ge::Mat4* matrix) {
    if (!matrix) return;
    Director::getInstance()->loadMatrix(Director::MATRIX_STACK_MODELVIEW, *matrix);
}

void kmGLTranslatef(float x, float y, float z) {
    ge::Mat4 translation;
    ge::Mat4::createTranslation(x, y, z, &translation);
    Director::getInstance()->multiplyMatrix(Director::MATRIX_STACK_MODELVIEW, translation);
}
