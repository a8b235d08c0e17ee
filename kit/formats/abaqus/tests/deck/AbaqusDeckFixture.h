#pragma once
// The fixture of the deck line reader's tests: a folder of the test's own for deck files,
// a reader, and the last line's results written out as one text for compact expectations.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/tests/KitLibFixture.h"

class AbaqusDeckTest : public KitTest
{
protected:
    void SetUp() override
    {
        KitTest::SetUp();
        m_dir = KitTestDirectory(
            ("abaqus_deck_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).c_str());
        m_inp = vdm_ABAInpBegin();
        ASSERT_NE(m_inp, nullptr);
    }
    void TearDown() override
    {
        if (m_inp) {
            vdm_ABAInpClose(m_inp);
            vdm_ABAInpEnd(m_inp);
        }
        KitTest::TearDown();
    }

    // Writes the bytes to <folder>/<name> (sub-folders made); the path.
    std::string write(const std::string& name, const std::string& bytes) { return KitTestWriteIn(m_dir, name, bytes); }
    // Opens a deck of these bytes (or a file written before); the open status.
    int openText(const std::string& bytes, const std::string& name = "deck.inp")
    {
        return open(write(name, bytes));
    }
    int open(const std::string& path)
    {
        int status = -1;
        vdm_ABAInpOpen(m_inp, path.c_str(), &status);
        return status;
    }

    int nextKeyword()
    {
        int status = -1;
        vdm_ABAInpNextKeyword(m_inp, &status);
        return status;
    }
    int readKeyword()
    {
        int status = -1;
        vdm_ABAInpReadKeyword(m_inp, &status);
        return status;
    }
    int data(int mode = VDM_ABAINP_FIELDS)
    {
        int status = -1;
        vdm_ABAInpReadData(m_inp, mode, &status);
        return status;
    }
    int lineNumber()
    {
        int line = -1;
        vdm_ABAInpLineNumber(m_inp, 1, &line);
        return line;
    }
    std::string fileName() { return vdm_ABAInpFileName(m_inp); }

    // The keyword and its parameters: "NODE NSET=ALL:t GENERATE" (value types e, i, r, t
    // after a colon; a parameter without value shows its name alone).
    std::string keywordLine()
    {
        std::string out = vdm_ABAInpKeyword(m_inp);
        for (int i = 0; i < vdm_ABAInpNumFields(m_inp); ++i) {
            const char* name = nullptr;
            int type = -1;
            vdm_ABAInpParam(m_inp, i, &name, &type);
            out += std::string(" ") + name;
            if (type != VDM_ABAINP_EMPTY)
                out += "=" + std::string(vdm_ABAInpParamText(m_inp, i)) + ":" + typeLetter(type);
        }
        return out;
    }
    // The fields: "i1 r2.5 tABC e" (integer, real, text, empty; '?' marks an unresolved
    // reference).
    std::string fields()
    {
        std::string out;
        for (int i = 0; i < vdm_ABAInpNumFields(m_inp); ++i) {
            if (i)
                out += " ";
            const int type = vdm_ABAInpFieldType(m_inp, i);
            out += typeLetter(type);
            if (type == VDM_ABAINP_INTEGER)
                out += std::to_string(vdm_ABAInpFieldInt(m_inp, i));
            else if (type == VDM_ABAINP_REAL)
                out += number(vdm_ABAInpFieldReal(m_inp, i));
            else if (type == VDM_ABAINP_TEXTFIELD)
                out += vdm_ABAInpFieldText(m_inp, i);
            if (vdm_ABAInpFieldUnresolved(m_inp, i))
                out += "?";
        }
        return out;
    }
    // The tokens of an expression line: "n:w = i2 *(8) s:text" (names n:, strings s:,
    // integers i, reals r, "=", signs u+ u-, other operators as written with their kind).
    std::string tokens()
    {
        std::string out;
        for (int i = 0; i < vdm_ABAInpNumFields(m_inp); ++i) {
            if (i)
                out += " ";
            const int kind = vdm_ABAInpFieldType(m_inp, i);
            const char* text = vdm_ABAInpFieldText(m_inp, i);
            switch (kind) {
            case VDM_ABAINP_TOK_INT:
                out += "i" + std::to_string(vdm_ABAInpFieldInt(m_inp, i));
                break;
            case VDM_ABAINP_TOK_REAL:
                out += "r" + number(vdm_ABAInpFieldReal(m_inp, i));
                break;
            case VDM_ABAINP_TOK_NAME:
                if (!m_inp->slots[i].quoted && std::string(text) == "=")
                    out += "=";
                else
                    out += (m_inp->slots[i].quoted ? "s:" : "n:") + std::string(text);
                break;
            case VDM_ABAINP_TOK_PLUS1:
                out += "u+";
                break;
            case VDM_ABAINP_TOK_MINUS1:
                out += "u-";
                break;
            default:
                out += text;
                out += "(" + std::to_string(kind) + ")";
            }
        }
        return out;
    }

    static const char* typeLetter(int type)
    {
        switch (type) {
        case VDM_ABAINP_EMPTY:
            return "e";
        case VDM_ABAINP_INTEGER:
            return "i";
        case VDM_ABAINP_REAL:
            return "r";
        case VDM_ABAINP_TEXTFIELD:
            return "t";
        }
        return "?";
    }
    static std::string number(double v)
    {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", v);
        return buffer;
    }

    std::string m_dir;
    vdm_ABAInp* m_inp = nullptr;
};
