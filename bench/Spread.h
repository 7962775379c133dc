// Median and spread of a series of measurements, as every benchmark here
// reports a figure: the median of its runs with the lowest and the highest,
// never the best run alone.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace bench {

struct TSpread {
  double Median = 0, Low = 0, High = 0;
  std::size_t Count = 0; // how many values; 0: none, all figures 0

  // The spread from lowest to highest as a share of the median, in percent.
  double SpreadPercent() const { return Median > 0 ? (High - Low) / Median * 100 : 0; }
};

inline TSpread SpreadOf(std::vector<double> aValues) {
  if (aValues.empty())
    return {};
  std::sort(aValues.begin(), aValues.end());
  const std::size_t n = aValues.size();
  const double median = n % 2 ? aValues[n / 2] : (aValues[n / 2 - 1] + aValues[n / 2]) / 2;
  return {median, aValues.front(), aValues.back(), n};
}

// The ratios aOurs[i] / aPeer[i], round by round, so that the spread of a
// ratio shows how steady it was and not the spreads of both sides at once.
inline std::vector<double> RatiosOf(const std::vector<double> &aOurs, const std::vector<double> &aPeer) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < std::min(aOurs.size(), aPeer.size()); ++i)
    ratios.push_back(aOurs[i] / aPeer[i]);
  return ratios;
}

// "median [lowest..highest]" with aDecimals places, the values multiplied
// by aScale (seconds as milliseconds: 1e3).
inline std::string SpreadText(const TSpread &aSpread, int aDecimals, double aScale = 1) {
  char text[128];
  std::snprintf(text, sizeof text, "%.*f [%.*f..%.*f]", aDecimals, aSpread.Median * aScale, aDecimals,
                aSpread.Low * aScale, aDecimals, aSpread.High * aScale);
  return text;
}

} // namespace bench
