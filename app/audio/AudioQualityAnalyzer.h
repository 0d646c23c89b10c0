#pragma once

// A place for analysis of recording quality; it holds no state and nothing uses it yet.
class AudioQualityAnalyzer
{
};
