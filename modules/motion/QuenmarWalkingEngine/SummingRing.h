#pragma once

// A ring of the last `capacity` floats with their running sum, for averages
// over a fixed window that cost one division. The sum is kept incrementally
// (never recomputed), so it carries the float rounding of every step.
template <int capacity>
class SummingRing
{
public:
  // Stores x as the newest entry, dropping the oldest when the ring is full.
  float add(float x)
  {
    if(count == capacity)
    {
      index = (index + 1) % capacity;
      sum -= entries[index];
      sum += x;
    }
    else
    {
      ++count;
      sum += x;
      index = (index + 1) % capacity;
    }
    entries[index] = x;
    return x;
  }

  // sum / count; 0 while empty.
  float average() const { return count == 0 ? 0.f : sum / static_cast<float>(count); }

  int getCount() const { return count; }
  float getSum() const { return sum; }
  // The newest entry (undefined while empty).
  float newest() const { return entries[index]; }

private:
  float entries[capacity] = {};
  int index = capacity - 1; // of the newest entry; the first one goes to slot 0
  int count = 0;
  float sum = 0.f;
};
