#include "effect/velvetron.h"

Velvetron::Velvetron() {
    effectName = "Velvetron";
    vendorName = "Orvanti";
    uniqueId = ('Q' << 24) | ('z' << 16) | ('4' << 8) | 'w';
    version = 2100;
    numInputs = 2;
    numOutputs = 2;
    initialDelay = 31;
    tailSize = 1;
    declareParameters();
    declarePresets();
}

void Velvetron::prepare(double, int32_t) { reset(); }

void Velvetron::reset() {}

void Velvetron::process(zar::ProcessContext&) {}
