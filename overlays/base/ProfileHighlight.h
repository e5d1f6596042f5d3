#pragma once

#include <functional>

class CSyncable;

// The point of a route or track that a chart tool inspects, highlighted in
// the profile window of that object: a distance along it out of its total
// length (metres). The profile window installs the handlers; until then
// both calls do nothing.
//
// User-interface thread only.
struct ProfileHighlightHandlers {
    std::function<void(const CSyncable& object, double distance, double totalLength)> set;
    std::function<void()> clear;
};
void SetProfileHighlightHandlers(ProfileHighlightHandlers handlers);

void SetProfileHighlight(const CSyncable& object, double distance, double totalLength);
void ClearProfileHighlight();
