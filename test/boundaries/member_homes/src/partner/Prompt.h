#pragma once
// A class of the higher module, defined there.
class Prompt : public Base {
  public:
    Prompt();
    void show();
};
