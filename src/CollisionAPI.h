// Moving a body by one frame's velocity against the mask of another body.
#pragma once
#include <cstdint>

#include "Body.h"

// Moves `body` by its velocity in sub-steps of at most one pixel, climbing
// one-pixel rises and bouncing off `other`'s mask. Changes body's x, y, vx, vy,
// hitX, hitY; with transfer == 1 also other's vx and vy on a block. Returns 1
// when the body was blocked on an axis, else 0 (also when the velocity is zero).
int32_t MoveBody(Body& body, Body& other, int32_t transfer);

// The same without the climb and without transfer; `other` is only read.
int32_t MoveBodyPlain(Body& body, const Body& other);

// Another body's cells laid out for moving many one-cell bodies against it
// (the debris against the level): one look-up per probe. Valid while that body
// neither moves nor changes.
struct DotField {
    const Body* other = nullptr;
    const uint8_t* cells = nullptr; // null: other has no cells
    int64_t width = 0, height = 0;
    int64_t left = 0, top = 0; // world position of other's cell (0, 0)
};

// The field of `other`, which must outlive it.
DotField MakeDotField(const Body& other);

// MoveBodyPlain(body, *field.other), with the field's look-ups when body is a
// single solid cell.
int32_t MoveDot(Body& body, const DotField& field);

// x after `count` repeated single-precision additions x = x + step (every sum
// rounded), computed without making each addition one by one.
float RepeatAdd(float x, float step, int64_t count);

// Passes of one move that are worked one at a time near the other body. Passes
// that provably cannot touch it, and repeats of a pass that changed nothing,
// are taken in bulk and do not count; past this many the rest are dropped.
constexpr int64_t MaxWorkedPasses = int64_t{1} << 20;
