/* The physics tests' reference: the scene of PhysicsReferenceTest built with
 * the physics library alone, stepped as the engine steps it, printing every
 * body's position and angle (narrowed to float as the engine narrows them).
 * Shared with the engine test: the bodies, their order, their masses (float
 * arithmetic, as the engine computes them) and the steps.
 *
 * Usage: physics_reference STEPS  ->  one line per body: "x y angle". */
#include <chipmunk/chipmunk.h>
#include <stdio.h>
#include <stdlib.h>

static const float kDensity = 0.1f;

static cpBody* addCircle(cpSpace* space, float x, float y, float radius) {
    float area = (float)cpAreaForCircle(0.0, radius);
    float mass = kDensity * area;
    float moment = (float)cpMomentForCircle(mass, 0.0, radius, cpvzero);
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, moment));
    cpBodySetPosition(body, cpv(x, y));
    cpShape* shape = cpSpaceAddShape(space, cpCircleShapeNew(body, radius, cpvzero));
    cpShapeSetElasticity(shape, 0.5);
    cpShapeSetFriction(shape, 0.5);
    return body;
}

static cpBody* addBox(cpSpace* space, float x, float y, float w, float h) {
    /* counter-clockwise, as the library wants them */
    cpVect verts[4] = {cpv((float)(w * 0.5), (float)(h * -0.5)), cpv((float)(w * 0.5), (float)(h * 0.5)),
                       cpv((float)(w * -0.5), (float)(h * 0.5)), cpv((float)(w * -0.5), (float)(h * -0.5))};
    float area = (float)cpAreaForPoly(4, verts, 0.0);
    float mass = kDensity * area;
    float moment = (float)cpMomentForPoly(mass, 4, verts, cpvzero, 0.0);
    cpBody* body = cpSpaceAddBody(space, cpBodyNew(mass, moment));
    cpBodySetPosition(body, cpv(x, y));
    cpShape* shape = cpSpaceAddShape(space, cpPolyShapeNewRaw(body, 4, verts, 0.0));
    cpShapeSetElasticity(shape, 0.5);
    cpShapeSetFriction(shape, 0.5);
    return body;
}

int main(int argc, char** argv) {
    int steps = argc > 1 ? atoi(argv[1]) : 60;
    cpSpace* space = cpSpaceNew();
    cpSpaceSetGravity(space, cpv(0, -98));

    /* The floor: an immovable body outside the space, its segment inside. */
    cpBody* floor = cpBodyNew(0, 0);
    cpBodySetType(floor, CP_BODY_TYPE_KINEMATIC);
    cpShape* edge = cpSpaceAddShape(space, cpSegmentShapeNew(floor, cpv(0, 0), cpv(400, 0), 1));
    cpShapeSetElasticity(edge, 0.5);
    cpShapeSetFriction(edge, 0.5);

    cpBody* bodies[6];
    bodies[0] = addCircle(space, 100, 50, 10);
    bodies[1] = addCircle(space, 105, 80, 10);
    bodies[2] = addCircle(space, 95, 110, 8);
    bodies[3] = addBox(space, 200, 40, 30, 20);
    bodies[4] = addBox(space, 210, 70, 20, 20);
    bodies[5] = addCircle(space, 300, 30, 12);

    const float dt = 1.0f / 60.0f;
    for (int i = 0; i < steps; ++i) cpSpaceStep(space, dt);
    for (int i = 0; i < 6; ++i) {
        cpVect p = cpBodyGetPosition(bodies[i]);
        printf("%.9g %.9g %.9g\n", (float)p.x, (float)p.y, (float)(cpBodyGetAngle(bodies[i]) * -57.29577951308232));
    }
    return 0;
}
