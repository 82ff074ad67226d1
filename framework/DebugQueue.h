#pragma once

#include <atomic>
#include <utility>

// Single-producer, single-consumer queue between the debug interface and one
// command handler. The list always starts with one element that has already
// been consumed (head); the producer frees everything in front of head when
// it appends, so the consumer never touches a node the producer may free.
// Producer and consumer may be different threads: the only shared positions
// are `head` (written by the consumer) and each node's `next` (written by the
// producer), both atomic.
template <class T>
class DebugQueue
{
public:
  DebugQueue()
  {
    first = tail = new Node();
    head.store(first, std::memory_order_relaxed);
  }

  ~DebugQueue()
  {
    while(first)
    {
      Node* next = first->next.load(std::memory_order_relaxed);
      delete first;
      first = next;
    }
  }

  DebugQueue(const DebugQueue&) = delete;
  DebugQueue& operator=(const DebugQueue&) = delete;

  void produce(T value)
  {
    Node* node = new Node();
    node->value = std::move(value);
    tail->next.store(node, std::memory_order_release);
    tail = node;
    Node* consumed = head.load(std::memory_order_acquire);
    while(first != consumed)
    {
      Node* next = first->next.load(std::memory_order_relaxed);
      delete first;
      first = next;
    }
  }

  // Moves the next element into `value`; false (value untouched) when empty.
  bool consume(T& value)
  {
    Node* current = head.load(std::memory_order_relaxed);
    Node* next = current->next.load(std::memory_order_acquire);
    if(!next)
      return false;
    value = std::move(next->value);
    next->value = T();
    head.store(next, std::memory_order_release);
    return true;
  }

private:
  struct Node
  {
    T value{};
    std::atomic<Node*> next{nullptr};
  };

  Node* first;              // producer side: oldest node not yet freed
  std::atomic<Node*> head;  // consumer side: last consumed node
  Node* tail;               // producer side: last node
};
