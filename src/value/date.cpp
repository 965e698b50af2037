#include "date.hpp"

namespace toolgate {

date::Text date::format(Date d) {
  // Four, two and two digits at least, as many as the numbers have at most.
  Text text;
  char* buf = text.bytes_;
  usize& n = text.size_;
  const auto digits = [&](unsigned value, int width) {
    char tmp[8];
    int k = 0;
    do {
      tmp[k++] = static_cast<char>('0' + value % 10);
      value /= 10;
    } while (value > 0);
    while (k < width) tmp[k++] = '0';
    while (k > 0) buf[n++] = tmp[--k];
  };
  digits(d.year, 4);
  buf[n++] = '-';
  digits(d.month, 2);
  buf[n++] = '-';
  digits(d.day, 2);
  return text;
}

}  // namespace toolgate
